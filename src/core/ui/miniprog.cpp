/*
 * A small frameless tool window that does not take the focus, holding a raised panel with one bold
 * plain-text label. setInfo resizes the window and the panel to fit the text, and event keeps the
 * window on top.
 */
#include "miniprog.h"

#include "widgetutil.h"
#include "windowregistry.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>

namespace korvath {

MiniProg::MiniProg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("MiniProg"));
    registerWindow(this);
    resize(twipsToPixels(2910), twipsToPixels(495));

    pnlMiniProg_ = new QFrame(this);
    pnlMiniProg_->setObjectName(QStringLiteral("pnlMiniProg"));
    pnlMiniProg_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlMiniProg_->setGeometry(twipsRect(0, 0, 2895, 495));
    pnlMiniProg_->setAutoFillBackground(true);
    // The panel takes the window's own background (the button face), not a
    // fixed grey.
    pnlMiniProg_->setBackgroundRole(QPalette::Window);

    lMiniProgInfo_ = new QLabel(QStringLiteral("*"), pnlMiniProg_);
    lMiniProgInfo_->setObjectName(QStringLiteral("lMiniProgInfo"));
    lMiniProgInfo_->setTextFormat(Qt::PlainText);
    QFont bold = lMiniProgInfo_->font();
    bold.setBold(true);
    lMiniProgInfo_->setFont(bold);
    lMiniProgInfo_->move(twipsToPixels(120), twipsToPixels(120));
    lMiniProgInfo_->adjustSize();
}

void MiniProg::setInfo(const QString& text)
{
    lMiniProgInfo_->setText(text);
    lMiniProgInfo_->adjustSize();
    // resize keeps the top-left corner. The window is 360 twips wider than the label, which sits
    // 120 twips in from the panel's left edge.
    resize(lMiniProgInfo_->width() + twipsToPixels(360), height());
    pnlMiniProg_->resize(width() - twipsToPixels(95), pnlMiniProg_->height());
}

bool MiniProg::event(QEvent* e)
{
    // The window is raised only while it is shown, so a hidden window is not brought up.
    if (e->type() == QEvent::WindowDeactivate && isVisible())
        raise();
    return QWidget::event(e);
}

} // namespace korvath
