#pragma once
// What this program knows of the stored unit each editor window edits: its
// identity and its record as this program last read or wrote it. From it the
// unit database tells, before a store, whether another program (or another
// window of this one) changed that unit since, or another program deleted it.
//
// The bodies are in knownunits.cpp, instantiated there for the program's
// unit kinds (Vehicle, Fighter).
#include "database/unitlist.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

namespace korvath {

// Bytes that stay when the list's copy of the file goes.
inline QByteArray detachedCopy(const QByteArray& bytes)
{
    return bytes.isNull() ? QByteArray() : QByteArray(bytes.constData(), bytes.size());
}

template <class V, class F>
class KnownUnits {
public:
    // What an editor unit knows of the stored unit it edits.
    struct Known {
        QString name;
        int16_t techBase = 0;
        int16_t typeCode = 0;
        QByteArray record;
        bool vehicle = true; // which list the unit is in
        bool stored = false; // the editor stored it itself
        // The record another window of this program stored over it since.
        QByteArray storedHere;
        // Another program deleted it since this program last read the file.
        bool deletedElsewhere = false;
    };

    KnownUnits(const UnitList<V>& vehicles, const UnitList<F>& fighters) : vehicles_(vehicles), fighters_(fighters) {}

    // Whether owner is an editor unit this program knows (attached).
    bool isEditor(const void* owner) const { return editorUnits_.count(owner) != 0; }

    // The editor unit owner is going away.
    void forget(const void* owner) { editorUnits_.erase(owner); }

    // The unit the editor unit owner knows, as this program last read or
    // wrote it: the entry at index (none when index is -1); stored tells
    // that the editor stored it itself, so that its next save replaces it.
    template <class U>
    void remember(const UnitList<U>& list, const void* owner, int index, bool stored);

    // After a store of this program put the entry at index: the other
    // editors that know a unit of its identity learn that its record now is
    // this program's, so that a later question of theirs names the window,
    // not another program.
    template <class U>
    void noteStoredHere(const UnitList<U>& list, const void* owner, int index);

    // True when record, which differs from what the editor unit owner
    // knows, is what another window of this program stored.
    bool changedInAnotherWindow(const void* owner, const QByteArray& record) const;

    // What the editor unit owner knows, when another program deleted that
    // unit since and storing unit now would bring it back: unit is that
    // unit, or the editor stored that unit itself (its save replaces it,
    // under whatever name it has now). Else null.
    template <class U>
    const Known* deletedByAnotherProgram(const void* owner, const U& unit) const;

    // index, when it is the unit the editor unit owner knows and another
    // program changed its record since; else -1.
    template <class U>
    int changedElsewhere(const UnitList<U>& list, const void* owner, int index) const;

    // Another database: what the editors knew was of the one before.
    void forgetKnownUnits();

    // Around reading the file again: the known units listed before it
    // (listedBefore), and then those of them that the file no longer holds,
    // which another program deleted (or renamed) (noteDeletedElsewhere).
    std::vector<Known*> listedBefore();
    void noteDeletedElsewhere(const std::vector<Known*>& listed);

private:
    // Whether a unit of known's identity is in its list.
    bool isListed(const Known& known) const;

    const UnitList<V>& vehicles_;
    const UnitList<F>& fighters_;
    std::map<const void*, Known> editorUnits_;
};

} // namespace korvath
