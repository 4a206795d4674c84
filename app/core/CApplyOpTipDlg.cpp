/*
 * Asks for a last confirmation by showing the queued operations as read-only text, with Apply and
 * Cancel mapped to the dialog's accept and reject. The queue is read once, in the constructor, so
 * a dialog that stays open does not follow later changes.
 */
#include "CApplyOpTipDlg.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

CApplyOpTipDlg::CApplyOpTipDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
{
    // The count comes from the engine rather than from the description list, so the numbering
    // covers the whole queue even if fewer descriptions arrive.
    const int count = G_PVL->OpGetPendingCount();
    QVector<QString> descriptions;
    GetPendingOpDescriptions(descriptions);

    m_headLabel = new QLabel(tr("Ready to Apply Operations"));
    m_listEdit = new QTextEdit;
    m_listEdit->setObjectName(QStringLiteral("operationList"));
    m_listEdit->setReadOnly(true);
    m_listEdit->setPlainText(buildList(count, descriptions));
    m_startLabel = new QLabel(tr("Click Apply to start."));
    m_applyButton = new QPushButton(tr("Apply"));
    m_cancelButton = new QPushButton(tr("Cancel"));

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_applyButton, 0, Qt::AlignRight);
    buttonRow->addWidget(m_cancelButton, 0, Qt::AlignRight);

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(m_headLabel);
    mainLayout->addWidget(m_listEdit);
    mainLayout->addWidget(m_startLabel);
    mainLayout->addLayout(buttonRow);

    connect(m_applyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setWindowTitle(tr("Apply Operations"));
    setFixedSize(420, 300);
}

QString CApplyOpTipDlg::buildList(int count, const QVector<QString> &descriptions)
{
    QString text;
    for (int i = 1; i <= count; ++i) {
        text += tr("Operation %1 of %2  ").arg(i).arg(count);
        // Numbers start at 1 and the list at 0; value returns an empty string past the end, where
        // at would assert.
        text += descriptions.value(i - 1);
        text += QLatin1Char('\n');
    }
    return text;
}
