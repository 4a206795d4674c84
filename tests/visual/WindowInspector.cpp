/*
 * Measures a laid-out window and returns plain sentences about what cannot be read in it. The
 * entry point grabs the window into one picture, then walks the window and its visible
 * descendants, running up to three checks on a widget: text against the room it has, darkness of
 * picture backgrounds, and position inside the window. An empty string means no fault, so results
 * are filtered before the widget's path is put in front. Text and position checks share the
 * rectangle that parents leave visible, which makes clipping by a parent count as lost room.
 * Nothing is kept between calls, and the window must already be shown and laid out.
 */
#include "WindowInspector.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

namespace {

// The text as drawn: "&&" shows one ampersand, a single one marks the shortcut and is not drawn.
// The part of widget that its parents let show, in window coordinates. A child larger than its
// parent is cut by it, not by the window.
QRect shownRect(const QWidget *widget, const QWidget *window)
{
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        // What a scroll area hides is scrolled away, not cut.
        const auto *area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
        if (area && area->viewport() == w)
            break;
        // The window itself is left out of the clipping, so a widget past its edge keeps that part
        // for placeFault to find. With no overlap the result is a null rectangle of width 0, and
        // cutWidth then gives the widget's full width.
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    return shown;
}

// Width that the parents cut off the widget's right or left.
int cutWidth(const QWidget *widget)
{
    // A child 120 px wide at the left of a parent 100 px wide shows 100, so 20 px are cut.
    return widget->width() - shownRect(widget, widget->window()).width();
}

QString shownText(QString text)
{
    // The pairs are parked as a control character first, because removing single ampersands would
    // take them too: "Save && &Exit" ends as "Save & Exit".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Text with line breaks needs only the width of its longest line, so lines are measured apart;
// empty text gives 0.
int widest(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

QString tooWide(const QString &text, int needed, int room)
{
    return QStringLiteral("text \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(room);
}

QString labelFault(QLabel *label)
{
    // A label showing a picture has no text to measure.
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return QString();
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    // A negative indent means the label picks its own: half an "x" when it has a frame, otherwise
    // nothing.
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // For a label with contents 100 px wide, margin 2, no indent and 10 px cut by a parent, the
    // room is 100 - 4 - 10 = 86.
    const int room = label->contentsRect().width() - 2 * label->margin() - indent - cutWidth(label);
    if (label->wordWrap()) {
        // Wrapped text gives way in height rather than width, so the height it takes at the
        // present width is compared first.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            return QStringLiteral("wrapped text \"%1\" needs %2 px of height, has %3")
                .arg(label->text())
                .arg(needed)
                .arg(label->height());
        // The label wraps at its own full width, not at the part its parents show, so lines can
        // run into the cut part even when the height is enough. Rich text is left out because
        // plain font metrics would measure its markup as well.
        if (cutWidth(label) > 0 && !rich) {
            const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 10000),
                                                                  Qt::TextWordWrap, label->text());
            if (lines.width() > room)
                return tooWide(label->text(), lines.width(), room);
        }
        return QString();
    }
    int needed = 0;
    if (rich) {
        // Markup has to be laid out to know its width. The document's margin is set to 0 so that
        // only the text counts.
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        needed = int(document.idealWidth() + 0.5);
    } else {
        needed = widest(label->fontMetrics(), label->text());
    }
    return needed > room ? tooWide(label->text(), needed, room) : QString();
}

QString buttonFault(QAbstractButton *button)
{
    const QString text = shownText(button->text());
    // Command links are skipped: they lay out a title and a description in their own way, which
    // the sums below do not model.
    if (text.isEmpty() || qobject_cast<QCommandLinkButton *>(button))
        return QString();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    const int textWidth = widest(button->fontMetrics(), text);
    // An icon takes its own width plus 4 px of gap.
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int room = 0;
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        // initFrom does not set this feature, and a style may reserve a frame for such buttons,
        // which narrows the contents rectangle asked for next.
        if (push->autoDefault() || push->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width()
            - cutWidth(button);
        return textWidth + iconWidth > room ? tooWide(button->text(), textWidth + iconWidth, room) : QString();
    }
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
        const auto element = qobject_cast<QCheckBox *>(button) ? QStyle::SE_CheckBoxContents
                                                                : QStyle::SE_RadioButtonContents;
        room = button->style()->subElementRect(element, &option, button).width() - cutWidth(button);
        return textWidth + iconWidth > room ? tooWide(button->text(), textWidth + iconWidth, room) : QString();
    }
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        const bool textShown = tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
        // Only an icon beside the text takes width from it. A 60 px button with a 16 px icon
        // leaves 60 - 20 = 40 px beside the icon, but the full 60 when the text is under it.
        room = button->width() - (beside ? iconWidth : 0) - cutWidth(button);
        if (textShown && textWidth > room)
            return tooWide(button->text(), textWidth, room);
    }
    return QString();
}

QString comboFault(QComboBox *box)
{
    // An editable box shows its text in a line edit that can scroll, so only fixed text is
    // measured.
    if (box->isEditable() || box->currentText().isEmpty())
        return QString();
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.currentText = box->currentText();
    option.frame = box->hasFrame();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    // The label is drawn one pixel in from each side of the field.
    const int room = field.width() - 2 - cutWidth(box);
    const int needed = box->fontMetrics().horizontalAdvance(box->currentText());
    return needed > room ? tooWide(box->currentText(), needed, room) : QString();
}

bool hasPictureBrush(const QWidget *widget)
{
    // A brush without a texture returns a null image, so plain colours do not count as pictures.
    const QPalette &palette = widget->palette();
    for (QPalette::ColorRole role : {widget->backgroundRole(), QPalette::Window, QPalette::Button, QPalette::Base}) {
        if (!palette.brush(role).textureImage().isNull())
            return true;
    }
    return false;
}

// True when widget lies in the viewport of a scroll area below window: it may scroll out.
bool scrolls(const QWidget *widget, const QWidget *window)
{
    // The walk starts at the widget itself, so a viewport counts as scrolling too.
    for (const QWidget *w = widget; w && w != window; w = w->parentWidget()) {
        const auto *area = w->parentWidget() ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
        if (area && area->viewport() == w)
            return true;
    }
    return false;
}

} // namespace

QString WindowInspector::path(const QWidget *widget, const QWidget *window)
{
    QStringList names;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // Widgets without an object name appear under their class name; the path runs from the
        // window down to the widget.
        names.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
        if (w == window)
            break;
    }
    return names.join(QLatin1Char('/'));
}

QString WindowInspector::textFault(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return labelFault(label);
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return buttonFault(button);
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return comboFault(box);
    return QString();
}

QString WindowInspector::darkFault(QWidget *widget, QWidget *window, const QImage &image)
{
    if (!hasPictureBrush(widget))
        return QString();
    const QRect area = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).intersected(image.rect());
    // Areas under 64 pixels are too small to judge: 8x8 is examined, 7x9 is not.
    if (area.width() * area.height() < 64)
        return QString();
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Reading a row as QRgb relies on the 32-bit format that faults converts the grab to.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(line[x]) < 40;
    }
    const double share = double(dark) / (area.width() * area.height());
    // Half is already a fault: 1000 dark pixels in a 100x20 area are reported as 50%. Children
    // painted over the widget are in the count, so some dark text must be tolerated.
    if (share < 0.5)
        return QString();
    return QStringLiteral("painted with a picture brush but %1% of it is black").arg(int(share * 100));
}

QString WindowInspector::placeFault(QWidget *widget, QWidget *window)
{
    if (scrolls(widget, window))
        return QString();
    // A widget its parents hide completely gives a null rectangle, which no rectangle contains, so
    // it is reported as well, with size 0x0.
    const QRect place = shownRect(widget, window);
    if (window->rect().contains(place))
        return QString();
    return QStringLiteral("lies at (%1,%2 %3x%4), outside the window's %5x%6")
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height())
        .arg(window->width())
        .arg(window->height());
}

QStringList WindowInspector::faults(QWidget *window)
{
    // Grabbed once and shared by the darkness checks, so they all judge the same painting.
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList found;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        // Widgets on hidden pages are skipped, so a caller must bring up a page or step before
        // asking about it. Child dialogs and popups are windows of their own and are left out too.
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0 || widget->window() != window)
            continue;
        // The window is not tested for lying inside itself.
        for (const QString &fault : {textFault(widget), darkFault(widget, window, image),
                                     widget == window ? QString() : placeFault(widget, window)}) {
            if (!fault.isEmpty())
                found << path(widget, window) + QStringLiteral(": ") + fault;
        }
    }
    return found;
}
