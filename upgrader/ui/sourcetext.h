// One version of the current file as the source view shows it: the text (one
// position per line break), where each chunk lies, and the state that colours it so
// that its differences look as they do in the merged view.
#pragma once

#include <QString>
#include <vector>

#include "upgrader/merge/templatefile.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/textcodec.h"

namespace kor::upgrader::views {

class CSourceText : public CChunkSpans {
public:
    // `nMode`: 0 original theme, 1 the user's file, 2 new theme, 3 upgraded file.
    // Text as the file's bytes (every chunk, a deleted chunk leaving only its line
    // break); empty without a file. The upgraded file's conflicts are shown with
    // their labels (conflictlabels.h): `sides` gives whose side each chunk is, one
    // per chunk; without it every conflict chunk is of an unknown side.
    QString Fill(const CTemplateFile* pFile, int nMode, const TextCodec& codec,
                 const std::vector<ConflictSide>* sides = nullptr);
    const CTemplateFile* File() const { return m_pFile; }
    int Count() const { return static_cast<int>(m_start.size()); }

    int ChunkAt(int pos) const override;
    // The first chunk that shows something at or after `pos`, or -1.
    int ChunkAtOrAfter(int pos) const;
    int SpanStart(int index) const override;
    int ShownLength(int index) const override;
    int StateOf(int index) const override;
    int LeadLength(int index) const override;
    int TrailLength(int index) const override;
    bool IsUsersConflictText(int index) const override;

private:
    const CTemplateFile* m_pFile = nullptr;
    int m_nMode = 0;
    std::vector<int> m_start, m_len;
    std::vector<ChunkLabels> m_labels;  // per chunk; empty without conflicts
    std::vector<ConflictSide> m_sides;  // per chunk of the upgraded file, when known
};

}  // namespace kor::upgrader::views
