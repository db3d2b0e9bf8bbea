#pragma once
// Names of version-control objects joined by a separator.

#include "platform/vcsobj/TVcsObjectKinds.h"

namespace qvcs {

/// @brief Joins an object's names with a separator: a library is its name, a
/// cell "lib<sep>cell", a view "lib<sep>cell<sep>view", a file with a parent
/// the parent's name, the separator and the file name, a file without a
/// parent its file name (an absolute path). With "/" this names objects in
/// tables, panes and dialogs; with " " it gives the words of command texts.
class TVcsObjectNameFormatter {
public:
    explicit TVcsObjectNameFormatter(CStringU separator) : m_separator(std::move(separator)) {}
    virtual ~TVcsObjectNameFormatter() = default;

    virtual CStringU Format(const TVcsCellView& view) const;
    virtual CStringU Format(const TVcsCell& cell) const;
    virtual CStringU Format(const TVcsLib& library) const;
    virtual CStringU Format(const TVcsFile& file) const;

    /// @brief Dispatches on the object's kind to the matching Format.
    CStringU FormatObject(const TVcsObject& object) const;

    const CStringU& GetSeparator() const { return m_separator; }

private:
    CStringU m_separator;
};

/// @brief The library name of any object (a file's through its parent).
class TLibNameGetter {
public:
    static CStringU GetName(const TVcsObject& object) { return object.GetLibName(); }
};

} // namespace qvcs
