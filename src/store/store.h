#pragma once
// The progress store on disk: opening its SQLite file and finding where it lives.

#include <memory>
#include <string>

#include "engine/progress.h"

namespace eng {

struct StoreOpenResult {
    std::unique_ptr<ProgressStore> store;
    // Set when the file could not be used: it was moved aside to `movedTo`
    // and a fresh store was started in its place.
    std::string problem;
    std::string movedTo;
};
// Opens (or creates) the SQLite store at `path`. A file that cannot be
// opened or read as a store is never overwritten: it is renamed to
// "<path>.corrupt-<timestamp>" and a fresh store is created. Only when even
// that fails is the result an in-memory store, with `problem` saying why.
// Creates the missing parent folders. `problem` (with `movedTo` empty) is
// also set when the file may be a good store that cannot be used now: it
// is left untouched and the store is in memory (locked by another
// program, an I/O error, written by a newer game), or, for a read-only
// file, the store holds its values but cannot save them.
StoreOpenResult openStoreFile(const std::string& path);

// Location of the store file: `override` if not empty, else $BUSGAME_STORE,
// else $XDG_DATA_HOME/busgame/progress.db, else ~/.local/share/busgame/progress.db.
// Empty variables count as unset; a relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string defaultStorePath(const std::string& override = "");

}  // namespace eng
