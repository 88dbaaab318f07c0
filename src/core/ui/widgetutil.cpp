#include "widgetutil.h"

#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QTreeWidget>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace korvath {
namespace {


double logicalDpi()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96.0;
}

QSize screenPixels()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize();
}

} // namespace

int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips * logicalDpi() / 1440.0)); }

int pixelsToTwips(int pixels) { return static_cast<int>(std::lround(pixels * 1440.0 / logicalDpi())); }

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

int screenWidthTwips() { return pixelsToTwips(screenPixels().width()); }
int screenHeightTwips() { return pixelsToTwips(screenPixels().height()); }

void zCenterForm(QWidget* window)
{
    const QSize screen = screenPixels();
    if (!window || screen.isEmpty())
        return;
    const QSize outer = window->frameGeometry().size();
    // Single-precision halves, as the placement has always been computed.
    const float top = static_cast<float>(screen.height()) / 2 - static_cast<float>(outer.height()) / 2;
    const float left = static_cast<float>(screen.width()) / 2 - static_cast<float>(outer.width()) / 2;
    window->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

namespace {

// Places its dialog over its owner's window each time the dialog is shown
// (before the window system maps it), wherever the owner stands then.
class OwnerPlacement final : public QObject {
public:
    explicit OwnerPlacement(QDialog* dialog) : QObject(dialog), dialog_(dialog)
    {
        setObjectName(QStringLiteral("zOwnerPlacement"));
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show)
            place();
        return false;
    }

private:
    void place()
    {
        QWidget* owner = dialog_->parentWidget() ? dialog_->parentWidget()->window() : nullptr;
        const QScreen* screen = owner ? owner->screen() : nullptr;
        if (!owner || !screen)
            return;
        // The dialog's frame is known only once the window manager has
        // framed it; until then it is taken to be the owner's (the same
        // window manager's frame of a window with a title bar).
        const bool framed = dialog_->frameGeometry() != dialog_->geometry();
        const QMargins frame = zFrameMargins(framed ? static_cast<QWidget*>(dialog_) : owner);
        const QPoint frameAt =
            zPlaceOverOwner(owner->frameGeometry(), dialog_->size(), frame, screen->availableGeometry());
        // A move puts the client area inside the point by the frame the
        // toolkit knows of (none before the window manager framed it): ask
        // for the client area where the frame taken here puts it.
        const QPoint known = dialog_->geometry().topLeft() - dialog_->frameGeometry().topLeft();
        dialog_->move(frameAt + QPoint(frame.left(), frame.top()) - known);
    }

    QDialog* dialog_;
};

} // namespace

QMargins zFrameMargins(const QWidget* window)
{
    if (!window)
        return {};
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                    outer.bottom() - client.bottom());
}

QPoint zPlaceOverOwner(const QRect& ownerFrame, const QSize& clientSize, const QMargins& frame, const QRect& screen)
{
    const QSize outer = clientSize.grownBy(frame);
    int x = ownerFrame.x() + (ownerFrame.width() - outer.width()) / 2;
    int y = ownerFrame.y() + (ownerFrame.height() - outer.height()) / 2;
    // Into the screen: right and bottom edges first, so that a window larger
    // than the screen keeps its top-left corner on it.
    x = std::max(std::min(x, screen.x() + screen.width() - outer.width()), screen.x());
    y = std::max(std::min(y, screen.y() + screen.height() - outer.height()), screen.y());
    return QPoint(x, y);
}

void zCenterOnOwner(QDialog* dialog)
{
    if (!dialog)
        return;
    if (!dialog->parentWidget()) {
        zCenterForm(dialog);
        return;
    }
    if (!dialog->findChild<OwnerPlacement*>(QStringLiteral("zOwnerPlacement"), Qt::FindDirectChildrenOnly))
        new OwnerPlacement(dialog);
}

void zSetFullRowSelect(QAbstractItemView* view)
{
    if (view)
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
}

int zExecOver(QDialog& dialog, QWidget* owner)
{
    QMetaObject::Connection handBack;
    if (owner) {
        if (dialog.parentWidget() != owner)
            dialog.setParent(owner, dialog.windowFlags());
        // Transient for the owner's window, also when a shared dialog was
        // made for another window before: the window manager keeps it over
        // its owner.
        dialog.winId();
        if (QWindow* ownerHandle = owner->window()->windowHandle())
            dialog.windowHandle()->setTransientParent(ownerHandle);
        // The owner takes the focus as the dialog goes, before the dialog's
        // window leaves the screen, so that the window manager has no focus
        // to hand on (openbox hands it to the main window, passing over tool
        // windows such as the editors).
        handBack = QObject::connect(dialog.windowHandle(), &QWindow::visibleChanged, owner, [owner](bool visible) {
            if (!visible && owner->isVisible())
                owner->window()->activateWindow();
        });
    }
    const int result = dialog.exec();
    QObject::disconnect(handBack);
    zFocusWindow(owner);
    return result;
}

void zFocusWindow(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    // A minimised window is shown again first (keeping its maximised state):
    // what follows is about this window, and the user must see it.
    QWidget* top = window->window();
    if (top->isMinimized())
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    // The activation arrives as an event: take it now, so that what follows
    // (a question about this window) already sees the window active.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void zShowWholeTexts(QTreeWidget* tree)
{
    tree->setTextElideMode(Qt::ElideNone);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

QTreeWidgetItem* zSelectedNode(const QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> sel = tree ? tree->selectedItems() : QList<QTreeWidgetItem*>();
    return sel.isEmpty() ? nullptr : sel.first();
}

namespace {

// The desktop style with the narrow space around a tab's text that the
// designed tab widths assume; the text keeps its room inside the tab.
class DesignTabStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return twipsToPixels(150);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Lies over the whole of the control it belongs to, lets every click
// through, and draws the focus frame while the control has the focus.
class FocusFrame final : public QWidget {
public:
    explicit FocusFrame(QWidget* control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        control->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (!parentWidget()->hasFocus())
            return;
        QStyleOptionFocusRect option;
        option.initFrom(parentWidget());
        // Whether the focus came by Tab or by a click on an arrow: the
        // style draws the frame only for the former unless told.
        option.state |= QStyle::State_KeyboardFocusChange;
        option.rect = rect();
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, parentWidget());
    }
};

} // namespace

bool zTypesCharacter(const QKeyEvent& key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void zShowFocusFrame(QWidget* control)
{
    if (control)
        new FocusFrame(control);
}

void fitTabsToDesign(QTabWidget* tabs)
{
    auto* style = new DesignTabStyle;
    style->setParent(tabs->tabBar());
    tabs->tabBar()->setStyle(style);
}

QFont designFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8.25);
    return f;
}

} // namespace korvath
