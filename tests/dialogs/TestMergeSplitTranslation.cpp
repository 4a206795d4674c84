#include "CWizardMergePartition.h"
#include "CWizardSplitPartition.h"
#include "MergePartitionDlg.h"
#include "ModalAnswerer.h"
#include "SplitPartitionDlg.h"
#include "TestRegistry.h"

#include <QRegularExpression>
#include <QStackedWidget>
#include <QTranslator>
#include <QWizard>
#include <QWizardPage>
#include <QtTest>
#include <memory>

// The merge and split dialogs and wizards pass Chinese sources through tr(); with the
// program's English translation installed, none of that may reach the screen. A source whose
// bytes or context differ from the translation's entry falls through untranslated.
class TestMergeSplitTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyShownTextIsEnglish_data();
    void everyShownTextIsEnglish();

private:
    QTranslator m_translator;
};

namespace {

enum Window { MergeDialog, SplitDialog, MergeWizard, SplitWizard };

// Han, kana, CJK punctuation and the full-width forms (，？：) the sources use.
const QRegularExpression cjk(QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));

std::unique_ptr<QWidget> openOnPage(Window kind, int page)
{
    switch (kind) {
    case MergeDialog:
    case SplitDialog: {
        std::unique_ptr<QDialog> dialog;
        if (kind == MergeDialog)
            dialog.reset(new MergePartitionDlg);
        else
            dialog.reset(new SplitPartitionDlg);
        dialog->show();
        auto *stack = dialog->findChild<QStackedWidget *>();
        stack->setCurrentIndex(page);
        if (stack->currentIndex() != page)
            return nullptr;
        return dialog;
    }
    case MergeWizard:
    case SplitWizard: {
        std::unique_ptr<QWizard> wizard;
        if (kind == MergeWizard)
            wizard.reset(new CWizardMergePartition(0, 0));
        else
            wizard.reset(new CWizardSplitPartition);
        wizard->show();
        while (wizard->currentId() < page)
            wizard->next();
        if (wizard->currentId() != page)
            return nullptr;
        return wizard;
    }
    }
    return nullptr;
}

} // namespace

void TestMergeSplitTranslation::initTestCase()
{
    const QString dir = qEnvironmentVariable("TESSARY_BIN_DIR");
    QVERIFY2(!dir.isEmpty(), "TESSARY_BIN_DIR is not set");
    const QString file = dir + QStringLiteral("/Language_En.qm");
    QVERIFY2(m_translator.load(file), qPrintable(QStringLiteral("cannot load ") + file));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestMergeSplitTranslation::cleanupTestCase()
{
    // Other classes of this suite may run in the same process and expect the sources.
    QCoreApplication::removeTranslator(&m_translator);
}

void TestMergeSplitTranslation::everyShownTextIsEnglish_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("page");
    QTest::newRow("merge dialog, extend page") << int(MergeDialog) << 0;
    QTest::newRow("merge dialog, folder page") << int(MergeDialog) << 1;
    QTest::newRow("split dialog, files page") << int(SplitDialog) << 0;
    for (int page = 0; page <= 5; ++page)
        QTest::addRow("merge wizard, page %d", page) << int(MergeWizard) << page;
    for (int page = 0; page <= 6; ++page)
        QTest::addRow("split wizard, page %d", page) << int(SplitWizard) << page;
}

void TestMergeSplitTranslation::everyShownTextIsEnglish()
{
    QFETCH(int, window);
    QFETCH(int, page);
    std::unique_ptr<QWidget> shown = openOnPage(Window(window), page);
    QVERIFY(shown);

    QStringList texts = ModalAnswerer::labelTexts(shown.get()) + ModalAnswerer::buttonTexts(shown.get());
    texts << shown->windowTitle();
    if (auto *wizard = qobject_cast<QWizard *>(shown.get()))
        texts << wizard->currentPage()->title() << wizard->currentPage()->subTitle();
    // Besides the buttons and the title, the page shows text of its own.
    QVERIFY(ModalAnswerer::labelTexts(shown.get()).size() >= 2);

    QStringList chinese;
    for (const QString &text : texts)
        if (text.contains(cjk))
            chinese << text;
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QStringLiteral(" | "))));
}

TESSARY_TEST_CLASS(TestMergeSplitTranslation)
#include "TestMergeSplitTranslation.moc"
