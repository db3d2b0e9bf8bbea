#pragma once
// A library definitions file (lib.defs) and its lines.

#include "platform/core/TBaseObject.h"

#include <string>
#include <vector>

namespace qor::core {

class TContainerDmObject;
class TLibDefs;

/// @brief Statement of one line of a library definitions file.
enum class TLibDefsStatement : unsigned char {
    Blank,   ///< empty or white space only
    Comment, ///< "#" or "--"
    Define,
    SoftDefine,
    Undefine,
    Include,
    SoftInclude,
    Assign,
    Unknown, ///< kept as written, reported
};

/// @brief One line, kept as written so that a rewrite loses nothing.
struct TLibDefsLine {
    CStringU text; ///< the line as in the file, without line end
    TLibDefsStatement statement = TLibDefsStatement::Blank;
    CStringU name;                       ///< library name (define, undefine, assign)
    CStringU pathText;                   ///< path or file as written (define, include)
    CStringU attribute, value;           ///< assign
    CStringU resolvedPath;               ///< absolute path after $VAR expansion
    std::shared_ptr<TBaseObject> member; ///< the library or included file it made, or null
};

/// @brief A problem found while reading, with file and line (1-based; 0 for
/// the file as a whole).
struct TLibDefsProblem {
    CStringU file;
    int line = 0;
    CStringU reason;
    /// A notice of an open that went well (what is shown read-only, what is
    /// left out), said as a warning; otherwise a problem, said as an error.
    bool notice = false;
    /// @brief "'file':line: reason", the file quoted as messages quote paths.
    CStringU Format() const;
};

/// @brief A library definitions file: the opened one or one it includes.
class TLibDefs : public TBaseObject {
public:
    using TBaseObject::GetName; // keeps GetName(formatter) visible beside the override
    /// @brief Creates the file "folder/fileName" holding one comment line.
    /// Fails (TModelError) when the file exists or cannot be written.
    /// The object is not opened; TCore::OpenLibDefs opens a file.
    static std::shared_ptr<TLibDefs> Create(const CStringU& fileName, const CStringU& folder);

    explicit TLibDefs(CStringU absolutePath);

    TObjectType GetType() const override { return eLibDefsObject; }
    /// @brief The file name ("lib.defs").
    CStringU GetName() const override { return GetFileName(); }
    CStringU GetPath() const override { return m_path; }
    void Accept(TObjectVisitor& visitor) const override { visitor.VisitLibDefs(*this); }
    /// @brief A file without parent, named by its absolute path.
    std::shared_ptr<qvcs::TVcsObject> GetObjectPtr() const override;

    CStringU GetFileName() const;
    /// @brief The members in file order: libraries (GetType 0) and included
    /// library definitions files (GetType 2).
    std::vector<std::shared_ptr<TBaseObject>> GetMembers() const;
    /// @brief The libraries in file order; with includes also those of
    /// included files, at the place of their INCLUDE line, less those that a
    /// later UNDEFINE removes.
    std::vector<std::shared_ptr<TContainerDmObject>> GetLibraries(bool withIncluded = true) const;
    /// @brief The lines of the file as read or last written.
    const std::vector<TLibDefsLine>& GetLines() const { return m_lines; }
    /// @brief Problems found while reading this file (not included ones).
    const std::vector<TLibDefsProblem>& GetProblems() const { return m_problems; }
    /// @brief Whether the file ended with a line feed when read.
    bool EndsWithNewline() const { return m_endsWithNewline; }

private:
    friend class TCore;
    friend class TLibDefsReader;
    CStringU m_path;
    std::vector<TLibDefsLine> m_lines;
    std::vector<TLibDefsProblem> m_problems;
    bool m_endsWithNewline = true;
    std::string m_lineEnd = "\n"; ///< the file's own line end (LF, CR LF or CR); rewrites keep it
    bool m_bom = false;           ///< the file started with a UTF-8 byte-order mark; rewrites keep it
    /// What the file held when read or last written, so that a write never
    /// replaces an edit made on disk meanwhile.
    std::size_t m_readSize = 0;
    std::size_t m_readHash = 0;
};

using TLibDefsPtr = std::shared_ptr<TLibDefs>;

} // namespace qor::core
