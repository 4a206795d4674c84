#include "CWizardMergePartition.h"
#include "CWizardSplitPartition.h"
#include "Globals.h"
#include "StandInImage.h"
#include "TestRegistry.h"
#include "WizardImageFixture.h"

#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>
#include <QTreeView>
#include <QWizardPage>
#include <QtTest>

#include <memory>

// The folder pages of the merge and split wizards, and the Chinese texts of both.
class TestWizardFolderPages : public QObject
{
    Q_OBJECT
private slots:
    void folderTreeShowsDriveEOrNothing_data();
    void folderTreeShowsDriveEOrNothing();
    void chineseTextsHaveGlyphs_data();
    void chineseTextsHaveGlyphs();
};

namespace {

std::unique_ptr<QWizard> makeWizard(const QString &which)
{
    if (which == QLatin1String("merge"))
        return std::make_unique<CWizardMergePartition>(0, 0);
    return std::make_unique<CWizardSplitPartition>();
}

int folderPage(const QString &which)
{
    return which == QLatin1String("merge") ? 3 : 2;
}

QStringList rootFolders(QTreeView *tree)
{
    QAbstractItemModel *model = tree->model();
    const QModelIndex root = tree->rootIndex();
    if (model->canFetchMore(root))
        model->fetchMore(root);
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

void TestWizardFolderPages::folderTreeShowsDriveEOrNothing_data()
{
    QTest::addColumn<QString>("wizard");
    QTest::addColumn<bool>("driveE");
    QTest::addColumn<QStringList>("folders");
    for (const char *wizard : {"merge", "split"}) {
        QTest::addRow("%s, no drive E:", wizard) << wizard << false << QStringList();
        QTest::addRow("%s, drive E: on the image", wizard) << wizard << true << QStringList{"GAMES", "MUSIC"};
    }
}

// The tree stands for drive E:. It lists that partition's folders, as the merge and split
// dialogs do, or nothing; never the folders of the machine the program runs on.
void TestWizardFolderPages::folderTreeShowsDriveEOrNothing()
{
    QFETCH(QString, wizard);
    QFETCH(bool, driveE);
    QFETCH(QStringList, folders);
    WizardImageFixture image;
    if (driveE) {
        QVERIFY2(image.make(64ll << 20, "start=2048, size=40960, type=6\n"), "sfdisk is part of the build's packages");
        StandInImage tools(image.image);
        QVERIFY(tools.makeFat16(2048, 40960, QStringLiteral("DATA")));
        QVERIFY(!StandInImage::shell(QStringLiteral("mmd -i '%1@@%2' ::GAMES ::MUSIC ::GAMES/SAVES")
                                         .arg(image.image)
                                         .arg(2048 * 512))
                     .isNull());
        QFile sidecar(image.image + QStringLiteral(".velnar"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly));
        sidecar.write("letter 2048 E\n");
        sidecar.close();
        QVERIFY(image.load());
    } else {
        G_PVL = nullptr;
    }
    std::unique_ptr<QWizard> w = makeWizard(wizard);
    auto *tree = w->page(folderPage(wizard))->findChild<QTreeView *>();
    QVERIFY(tree && tree->model());
    // Without a drive E: the tree is empty; a tree rooted nowhere would list the machine's root.
    QCOMPARE(rootFolders(tree), folders);
}

void TestWizardFolderPages::chineseTextsHaveGlyphs_data()
{
    QTest::addColumn<QString>("wizard");
    QTest::newRow("merge") << "merge";
    QTest::newRow("split") << "split";
}

// The pages' texts are Chinese: without a font that holds those characters they show as
// empty boxes. Scripts/packages.txt brings one.
void TestWizardFolderPages::chineseTextsHaveGlyphs()
{
    QFETCH(QString, wizard);
    G_PVL = nullptr;
    std::unique_ptr<QWizard> w = makeWizard(wizard);
    QStringList texts;
    for (int id : w->pageIds()) {
        QWizardPage *page = w->page(id);
        texts << page->title() << page->subTitle();
        for (QLabel *label : page->findChildren<QLabel *>())
            texts << label->text();
    }
    const QRawFont font = QRawFont::fromFont(w->font(), QFontDatabase::SimplifiedChinese);
    QVERIFY2(font.isValid(), "no font for Simplified Chinese");
    QStringList missing;
    for (const QString &text : texts) {
        for (const QChar c : text) {
            if (c.script() == QChar::Script_Han && !font.supportsCharacter(c))
                missing << QString(c);
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(font.familyName() + QStringLiteral(": ") + missing.join(QString())));
}

TESSARY_TEST_CLASS(TestWizardFolderPages)
#include "TestWizardFolderPages.moc"
