// The upgrade document's compact form of a chunk list: every chunk's text in one
// string, and per chunk a few bytes (its length, flags, state, and its offsets and
// line only where they do not follow from the chunk before it). The template file's
// archive form (CTemplateFile::Serialize) is made of these records and lives beside
// them; the file itself knows nothing of them.
#pragma once

#include "platform/archive/archive.h"
#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// Writes `list` in the compact form.
void WriteChunkRecords(archive::Archive& ar, const ChunkList& list);
// Reads a list written by WriteChunkRecords into `list` (replacing it). Throws the
// archive's BadFormat error when the data does not hold together.
void ReadChunkRecords(archive::Archive& ar, ChunkList& list);

// Two lists hold the same chunks, every stored field alike (a proposal the user has
// not edited is stored as "the same as the chunks").
bool SameStoredChunks(const ChunkList& a, const ChunkList& b);

}  // namespace kor::upgrader
