#pragma once
// Quoted point lists: circle positions written as "x,y" texts in double
// quotes, ready to be copied into a circle position table.
//
// The armor array creator builds a grid of points ("GO!") or mirrors the
// left-side armor list of the sheet with a secondary turret ("Make Mid").
// The sheet point tools are developer commands without a window:
//
//   "Opposite"    opposite()   fighter left-wing list mirrored -> output.txt
//   "Alternate"   alternate()  V.T.O.L. nose list interleaved   -> alter.txt
//   "Make Block"  makeBlock()  grids from typed values         -> a named file
//   "Chunks"      chunks()     fighter engine blocks merged     -> shown only
//
// Numbers typed by the user are read in the C locale ("47.5") and written the
// same way, whatever the user's locale; a fraction that must be whole is
// rounded half to even. Messages go through korvath::prompt(), a file that
// cannot be written through zHandleError under the command's name.
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

namespace korvath::authoring {

// The one-line prompt box the point tools ask through, titled with the
// application title. A test answers from a script.
class InputBox {
public:
    virtual ~InputBox() = default;
    // Shows prompt with defaultText in the entry line; answers the line the
    // user typed, or an empty text when the user cancelled.
    virtual QString ask(const QString& prompt, const QString& defaultText = QString()) = 0;
};

// No list is made longer than this many points.
inline constexpr int kMaxListPoints = 100000;

// "\"x,y\"".
QString quotedPoint(const QString& x, const QString& y);

// A number typed by the user: blanks around it allowed, C locale, no group
// separators. nullopt for anything else (an empty text included).
std::optional<double> typedNumber(const QString& text);

// ---- armor array creator --------------------------------------------------

// The entry boxes of the creator as typed.
struct GridEntries {
    QString beginX, beginY, xOffset, yOffset, xLength, yLength;
    bool walkY = false; // "Walk Y": Y varies fastest
};

// The grid list, or the message that refuses the entries.
struct GridOutcome {
    bool ok = false;
    QString list;
    QString refusal;
};

// "GO!": points X = X offset * i + beginning X, Y = Y offset * j + beginning
// Y, for i from 0 to the X length less one and j from 0 to the Y length less
// one (each rounded half to even), joined by single commas. Beginnings are
// whole 16-bit numbers (rounded), offsets any number; a length whose last
// index leaves the 16-bit range, or a grid of more than kMaxListPoints
// points, is refused.
GridOutcome gridPointList(const GridEntries& entries);

// The 123 positions of the left-side armor list of the sheet with a
// secondary turret, in their fill order.
const std::vector<QPoint>& makeMidFixedList();

// "Make Mid": the fixed list mirrored about X 121, every point followed by a
// comma, then "xxx".
QString makeMidPointList();

// ---- sheet point tools -------------------------------------------------------

// "Opposite": the fighter sheet's 70 left-wing positions mirrored about
// X 180 (the right wing), every point followed by a comma.
QString oppositePointList();

// "Alternate": two 19-point halves of the V.T.O.L. nose interleaved, every
// point followed by a comma.
QString alternatePointList();

// "Chunks": two 3-column blocks merged three points at a time.
struct ChunksResult {
    std::vector<QString> merged; // the point texts in merged order
    int lastA = 0, lastB = 0, lastC = 0;
    int takenA = 0, takenB = 0;
    QString list;   // quoted, joined by single commas
    QString counts; // the six lines of the counts message
};
ChunksResult chunksPointList();

// The commands. Each writes its file anew in programDirectory as one line
// ended by CR LF and shows "Done"; false when nothing was written.
bool opposite(const QString& programDirectory);
bool alternate(const QString& programDirectory);
// Asks for the runs, each run's start, dots across and down (spacing 9),
// then a file name. An empty answer ends the command with nothing written;
// a bad number or a name with a folder is refused and asked again. After the
// file is written, shows the list in "Here's the data", then "Done".
bool makeBlock(const QString& programDirectory, InputBox& input);
// Shows the counts, then the list in "Here's the data"; writes nothing.
void chunks(InputBox& input);

} // namespace korvath::authoring
