#pragma once
// Finds captions a window cuts off: labels, check boxes and buttons whose text
// needs more room than the control has. Answers "objectName: text" for each.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace korvath::test {

inline QStringList cutCaptions(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        QString text;
        bool fits = true;
        if (const auto* l = qobject_cast<const QLabel*>(c)) {
            if (l->text().isEmpty() || !l->pixmap().isNull())
                continue;
            text = l->text();
            fits = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height()
                                 : l->sizeHint().width() <= l->width();
        } else if (const auto* b = qobject_cast<const QCheckBox*>(c)) {
            text = b->text();
            fits = b->sizeHint().width() <= b->width();
        } else if (const auto* p = qobject_cast<const QPushButton*>(c)) {
            // The text and a little room on either side; a style's own
            // minimum width of a button is no part of the text.
            text = p->text();
            fits = p->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 8 <= p->width();
        } else {
            continue;
        }
        if (!fits)
            cut << c->objectName() + QStringLiteral(": ") + text;
    }
    return cut;
}

} // namespace korvath::test
