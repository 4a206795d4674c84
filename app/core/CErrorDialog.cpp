/*
 * Builds a one-button message box whose exec() runs the modal loop or, with box logging on, logs
 * the box and returns at once as if the button had been pressed.
 */
#include "CErrorDialog.h"

#include <QPushButton>

CErrorDialog::CErrorDialog(const QString &iconPath, const QString &title, const QString &message,
                           const QString &detail, const QString &buttonText)
    : QDialog(nullptr)
{
    CMessageBoxLayout::applyWindowFlags(this);
    m_button = new QPushButton(buttonText, this);
    static const CMessageBoxLayout::Metrics kMetrics{340, 270, 260, 310, 300, 10};
    m_widgets = CMessageBoxLayout::build(this, kMetrics, iconPath, title, message, detail, {m_button});
    connect(m_button, &QPushButton::clicked, this, &QDialog::accept);
}

CErrorDialog::~CErrorDialog() = default;

int CErrorDialog::exec()
{
    if (CMessageBoxLayout::boxLogEnabled()) {
        CMessageBoxLayout::logBox(this, m_widgets, {m_button}, m_button);
        // No modal loop runs on this path, so result() is set by hand to agree with the return
        // value.
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    return QDialog::exec();
}
