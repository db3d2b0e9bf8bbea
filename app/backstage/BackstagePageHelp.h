#pragma once
/// @file BackstagePageHelp.h
/// @brief The Help page: buttons "Help && Manuals" and "About" on the left
/// switch between the Support sub-page (documents and web sites) and the
/// About sub-page (product, version, build, build date, copy to clipboard).

#include "app/backstage/BackstagePage.h"

class QPushButton;
class QStackedWidget;

namespace qor::gui {

class TBackstagePageSupport : public TBackstagePage {
public:
    static constexpr unsigned cId = 1266;
    static constexpr unsigned cHelpAndManualsId = 1283;
    static constexpr unsigned cReleaseNotesId = 1284;
    static constexpr unsigned cReleaseHighlightsId = 1285;
    static constexpr unsigned cSupportWebId = 1286;
    static constexpr unsigned cProductWebId = 1287;

    explicit TBackstagePageSupport(QWidget* parent = nullptr);

    /// @brief The user guide; a failure writes "Error opening Velmira" to the log.
    void OnHelpAndManuals();
    /// @brief A document of the docs folder, in Japanese for a Japanese user
    /// interface when that translation is installed; a failure writes
    /// "Error opening document NAME" to the log.
    void OnReleaseNotes();
    void OnReleaseHighlights();
    void OnSupportOnTheWeb();
    void OnProductOnTheWeb();

private:
    void OpenDocument(const char* baseName);
};

class TBackstagePageAbout : public TBackstagePage {
public:
    static constexpr unsigned cId = 1259;
    static constexpr unsigned cProductId = 1269;
    static constexpr unsigned cRightsId = 1279;
    static constexpr unsigned cLineId = 1270;
    static constexpr unsigned cVersionId = 1280;
    static constexpr unsigned cBuildId = 1281;
    static constexpr unsigned cDateId = 1282;
    static constexpr unsigned cIconId = 1289;
    static constexpr unsigned cVersionLabelId = 1273;
    static constexpr unsigned cBuildLabelId = 1274;
    static constexpr unsigned cDateLabelId = 1275;
    static constexpr unsigned cVersionButtonId = 1271;

    explicit TBackstagePageAbout(QWidget* parent = nullptr);

    /// @brief The product line, version, build and build date joined by
    /// blanks, as "Copy to clipboard" puts them on the clipboard.
    QString GetVersionInformation() const;
    void OnCopyToClipboard();
};

class TBackstagePageHelp : public TBackstagePageWithCaption {
public:
    static constexpr unsigned cId = 1258;
    static constexpr unsigned cCaptionId = 1264;
    static constexpr unsigned cSeparatorId = 1265;
    static constexpr unsigned cLineId = 1263;
    static constexpr unsigned cHelpButtonId = 1262;
    static constexpr unsigned cAboutButtonId = 1261;
    static constexpr unsigned cSubPagesId = 1260; ///< the stack of Help and About

    explicit TBackstagePageHelp(QWidget* parent = nullptr);

    /// @brief Shows the sub-page of a button (1262 Support, 1261 About).
    void OnSubPageButton(unsigned buttonId);
    TBackstagePageSupport* GetSupport() const { return m_support; }
    TBackstagePageAbout* GetAbout() const { return m_about; }

private:
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_aboutButton = nullptr;
    TBackstagePageSupport* m_support = nullptr;
    TBackstagePageAbout* m_about = nullptr;
    unsigned m_current = 0;
};

} // namespace qor::gui
