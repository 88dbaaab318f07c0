#include "vehiclestats.h"

#include "core/errorreport.h"
#include "core/ui/widgetutil.h"
#include "vehicle/vehicleerror.h"
#include "vehicle/vehiclereports.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

#include <algorithm>

namespace korvath {
namespace {

constexpr int kMinimumSide = 2000; // twips, outer size
constexpr int kButtonWidth = 1335;
constexpr int kButtonHeight = 375;

} // namespace

frmVStat::frmVStat(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVStat"));
    setWindowTitle(QStringLiteral("Vehicle Stats"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    setSizeGripEnabled(true);
    setFont(designFont());

    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(3120, 4080, kButtonWidth, kButtonHeight));
    connect(PButDone, &QPushButton::clicked, this, &QDialog::accept);

    TStats = new QPlainTextEdit(this);
    TStats->setObjectName(QStringLiteral("TStats"));
    TStats->setReadOnly(true);
    TStats->setLineWrapMode(QPlainTextEdit::NoWrap);
    TStats->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TStats->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TStats->setGeometry(twipsRect(120, 120, 4455, 3735));
    setTabOrder(PButDone, TStats);

    // Opens at its design place (the client area's), not centred.
    setGeometry(twipsRect(2235, 4005, 4680, 4500));
}

void frmVStat::zAddText(const QString& text)
{
    QTextCursor c = TStats->textCursor();
    c.movePosition(QTextCursor::End);
    // The report's lines end in CR LF; the text box shows line breaks.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(shown);
    TStats->setTextCursor(c);
}

namespace {

// The tab distance for a report from its own text, so that it fits a width:
// never less than the widest text before a tab on any line (columns still
// line up); within that, the room the widest line leaves after its tabs, up
// to four blanks, down to one.
qreal reportTabDistance(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    qreal before = 0;
    qreal room = metrics.horizontalAdvance(QStringLiteral("    "));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (qsizetype i = 0; i + 1 < cells.size(); ++i)
            before = std::max(before, metrics.horizontalAdvance(cells[i] + QLatin1Char(' ')));
        if (cells.size() > 1) {
            const qreal tabs = static_cast<qreal>(cells.size() - 1);
            room = std::min(room, (width - metrics.horizontalAdvance(cells.last())) / tabs);
        }
    }
    return std::max({before, room, metrics.horizontalAdvance(QLatin1Char(' '))});
}

} // namespace

bool frmVStat::Form_Load()
{
    TStats->clear();
    if (!vhl)
        return false;
    try {
        zAddText(vehicleStatisticsText(*vhl));
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("frmVStat.Form_Load"), errorInfoFor(e));
        return false;
    }
    fitTabs();
    TStats->moveCursor(QTextCursor::Start);
    return true;
}

void frmVStat::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The rule works on the outer size, border and title bar included.
    const QSize frame = frameGeometry().size() - geometry().size();
    int height = pixelsToTwips(e->size().height() + frame.height());
    int width = pixelsToTwips(e->size().width() + frame.width());
    const bool tooSmall = height < kMinimumSide || width < kMinimumSide;
    height = std::max(height, kMinimumSide);
    width = std::max(width, kMinimumSide);
    PButDone->move(twipsToPixels(width - kButtonWidth - 240), twipsToPixels(height - kButtonHeight - 480));
    TStats->resize(twipsToPixels(width - 360), twipsToPixels(height - kButtonHeight - 720));
    if (tooSmall)
        resize(twipsToPixels(width) - frame.width(), twipsToPixels(height) - frame.height());
    fitTabs();
}

void frmVStat::fitTabs()
{
    // The text's width inside the box: the viewport less the document's
    // margins and the cursor's pixel.
    const qreal width = TStats->viewport()->width() - 2 * TStats->document()->documentMargin() - 1;
    TStats->setTabStopDistance(reportTabDistance(TStats->toPlainText(), QFontMetricsF(TStats->font()), width));
}

void PButShowStats_Click(Vehicle& vhl, QWidget* owner)
{
    frmVStat window(owner);
    window.vhl = &vhl;
    if (window.Form_Load())
        zExecOver(window, owner);
}

} // namespace korvath
