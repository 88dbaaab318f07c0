#pragma once
// The rows of the search's result list, kept small enough for the largest
// searches: ten full databases give 327,670 results, and the list shows
// them all.
//
// A row holds the found unit's values in a few bytes; the names lie one
// after the other in one shared text and each path is held once. The texts
// of a row are made only when it is shown, and a sort orders row numbers by
// keys made once per sort, never by copies of the texts it compares.
#include "search/unitfacts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace korvath::search {

// The type texts of the result rows and the criteria rows.
QString vehicleTypeText(int16_t vhlType);
QString fighterTypeText(int16_t fighterType);

// One row of the result list as values: the found unit's name, its file
// and its values.
struct ResultRow {
    QString name;
    QString path;
    UnitKindCode kind = UnitKindCode::Vehicle;
    int16_t index = 0; // in its file's list of its kind
    int16_t type = 0;
    int16_t base = 0;
    int16_t level = 0;
    int16_t tonnage = 0;
    int16_t speed = 0;

    // "Name", "Type", "Base", "Level", "Tonnage", "Speed", "Database".
    QStringList texts() const;
    // The path followed at once by the unit's index; a fighter's index
    // carries an "F" in front, so that the two lists of one file never share
    // a key.
    QString key() const;
};

class ResultList {
public:
    // "Name", "Type", "Base", "Level", "Tonnage", "Speed", "Database".
    static constexpr int kColumns = 7;
    static QStringList captions();

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Appends a found unit: its name, its file and its values.
    void append(QStringView name, const QString& path, UnitKindCode kind, int16_t index, const UnitFacts& facts);
    void append(const ResultRow& row);
    // Drops every row and gives the memory back.
    void clear();
    // Gives back what the growing of the list reserved beyond its rows.
    void squeeze();

    // Row i as values, and its parts.
    ResultRow operator[](int i) const;
    QString name(int i) const;
    const QString& path(int i) const;
    UnitKindCode kind(int i) const { return row(i).kind; }
    int16_t index(int i) const { return row(i).index; }
    // The text of row i under column (0 "Name" to 6 "Database").
    QString text(int i, int column) const;
    QString key(int i) const;

    // Orders row numbers ascending by the texts of column compared as text
    // regardless of letter case ("100" before "45"), as the list view
    // compares them; rows of equal texts keep their order in rows.
    void sortByColumn(std::vector<int>& rows, int column) const;

    // The bytes the list holds, its reserve included.
    size_t bytesHeld() const;

    class const_iterator {
    public:
        const_iterator(const ResultList* list, int i) : list_(list), i_(i) {}
        ResultRow operator*() const { return (*list_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }
    private:
        const ResultList* list_;
        int i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Row {
        uint32_t nameAt = 0; // chunk * kNameChunk + offset
        uint16_t nameLength = 0;
        int16_t index = 0;
        int32_t path = 0;
        int16_t type = 0;
        int16_t base = 0;
        int16_t level = 0;
        int16_t tonnage = 0;
        int16_t speed = 0;
        UnitKindCode kind = UnitKindCode::Vehicle;
    };

    // Rows and names are kept in chunks that never move: the list grows
    // without copying what it holds (a copy of a growing array of 327,670
    // rows took more time than the search).
    static constexpr int kRowChunk = 8192;
    static constexpr uint32_t kNameChunkBits = 16;
    static constexpr uint32_t kNameChunk = 1u << kNameChunkBits;

    const Row& row(int i) const;
    int pathIndex(const QString& path);
    QStringView nameView(const Row& row) const;
    // A key per row for a column whose texts are few (every column but
    // "Name"): the rank of the row's text among the texts that occur.
    std::vector<uint32_t> rankKeys(int column) const;

    std::vector<std::vector<Row>> rows_;
    std::vector<std::u16string> names_;
    int size_ = 0;
    QStringList paths_;
};

} // namespace korvath::search
