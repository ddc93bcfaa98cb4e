#pragma once
// The progress store on disk: opening its SQLite file and finding where it lives.

#include <memory>
#include <string>

#include "engine/progress.h"

namespace eng {

struct StoreOpenResult {
    // Empty when the game must not start on this store: it is in use by
    // another running game, or it may hold good progress that cannot be
    // read now. `problem` says why; the file is left exactly as it is.
    std::unique_ptr<ProgressStore> store;
    // Set when the store is not the file's as it should be: it was moved
    // aside to `movedTo` and a fresh store started, or the store runs but
    // cannot save (a read-only file or folder, a file that could not be
    // moved aside), in which case every commit fails and says so.
    std::string problem;
    std::string movedTo;
};
// Opens (or creates) the SQLite store at `path` and locks it for as long as
// the store is open ("<path>.lock", which names the process holding it).
// Only a file that can be read and is not a store is moved aside, to
// "<path>.corrupt-<timestamp>", never overwritten; a fresh store takes its
// place. A file that may be a good store but cannot be used now (another
// game holds it, permissions, I/O errors, written by a newer game) is left
// untouched and no store is returned. One that can be read but not written
// is read, and its store reports every commit as failed. Creates the
// missing parent folders.
StoreOpenResult openStoreFile(const std::string& path);

// Location of the store file: `override` if not empty, else $BUSGAME_STORE,
// else $XDG_DATA_HOME/busgame/progress.db, else ~/.local/share/busgame/progress.db.
// Empty variables count as unset; a relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string defaultStorePath(const std::string& override = "");

}  // namespace eng
