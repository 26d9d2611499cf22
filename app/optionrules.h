#pragma once
// The rules behind the options dialog TFormOp, apart from its controls: what it shows
// when it opens, what an OK writes and what must be redrawn afterwards, the paper-list
// editor, and the checks of its number fields. The dialog and TForm1::O5Click only move
// values between these and the controls.

#include "document/layertable.h"
#include "platform/inifile.h"
#include "settings/appoptions.h"
#include "settings/sizetext.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

inline const QString OptionsCaption = QStringLiteral("詳細設定 - Tovren Layzel");

// Everything the dialog edits. Check boxes are 0 or 1, as the settings store them.
struct TOptionValues {
    std::int32_t SmoothZoom = 1;
    std::int32_t UsesColorTL = 0;
    std::int32_t ShowPrinterLine = 1;
    std::int32_t CgRecompress = 1;
    std::int32_t AlertPushCg = 1;
    std::int32_t AddListUnknown = 0;
    std::int32_t ShowToolChip = 1;
    std::int32_t DiagonalMoveFixRatio = 0;
    std::int32_t WheelMode = 1;
    std::int32_t MouseWheelZoom = 5;
    std::int32_t MouseWheelZoomShift = 1;
    std::int32_t MouseWheelZoomCtrl = 100;
    std::int32_t KwdSaveZoom = 100;
    QString CgDefaultSize = QStringLiteral("100%");
    TFontAttrs DefaultFont{DefaultFigureFontName, 0, -16, 0};
    std::int32_t UndoMax = 10;
    QStringList Papers;
};

// The dialog's values when it opens: the options in force, the keys that are read at use
// (the wheel steps, the sample size, the default font) from the settings file within the
// ranges the key table gives them, and the main window's paper list.
TOptionValues ReadOptionValues(const TAppOptions& inForce, const IniFile& settings,
                               const QStringList& papers);

// What the main window must do after an OK.
struct TOptionsApplied {
    bool RebuildBackground = false; // the printable-area frame was switched on or off
    bool SmoothZoomChanged = false; // every plain image layer is drawn again from its source
    QString SelectPaper;            // the entry the paper list selects
    bool PaperReplaced = false;     // the shown paper left the list: the user size took it
};

// An OK: the options that take effect at once change in inForce; every value is written
// to settings (UndoMax and CgRecompress only there, until the next start), the retired
// key JpgRecompress is deleted and the stored paper list is replaced by v.Papers. When
// shownPaper is no longer in the list, its millimetres become the user-defined size and
// "ユーザー定義" is selected, so that the page keeps its size.
TOptionsApplied WriteOptionValues(const TOptionValues& v, TAppOptions& inForce, IniFile& settings,
                                  const QString& shownPaper);

// -- Number fields

// A wheel step field: empty keeps the value it had; otherwise the digits within 0..999.
std::int32_t WheelStepValue(const QString& text, std::int32_t previous);
// The key filter of the wheel fields: digits and backspace pass.
bool IsWheelStepKey(QChar key);
inline constexpr int WheelStepDigits = 3;

// The sample-size slider's range, and its label: the position + "%", position 0 shown as
// "1%" (the smallest size a sample may have). The value stored is the label's number.
int SaveZoomMaximum();
QString SaveZoomLabel(int position);
std::int32_t SaveZoomFromLabel(const QString& label);

// The undo depths offered for the next start.
const QStringList& UndoMaxItems();

// The default print size list: "----" refused, "自由" asks for a number, and a size no
// picture can take (SizeTextTakeable) refused.
inline const QString UnevenDefaultMessage = QStringLiteral("----には設定出来ません。");
inline QString UntakeableDefaultMessage(const QString& text) { return text + QStringLiteral("には設定出来ません。"); }
struct TDefaultSizeChoice {
    enum TKind { Accept, Refuse, AskFree } Kind = Accept;
    QString Message; // Refuse: shown, and the previous default selected again
};
TDefaultSizeChoice ChooseDefaultSize(const QString& text);
// The number the free entry starts from: the previous default's.
QString FreeDefaultStart(const QString& previousDefault);

// The default font's caption: face + "：サイズ" + size in points + " ".
QString DefaultFontCaption(const TFontAttrs& font, int dotsPerInch);

// -- The paper list editor

inline const QString TooManyPapersMessage =
    QStringLiteral("用紙サイズの数が多すぎます。\rこれ以上の追加は出来ません。\r");
inline const QString NoPaperNameMessage = QStringLiteral("用紙名が設定されていません。");
inline const QString NoPaperSizeMessage = QStringLiteral("用紙サイズが設定されていません。");
inline const QString ZeroPaperSizeMessage =
    QStringLiteral("用紙サイズに0を指定する事は出来ません。");
inline const QString PaperTooLargeMessage =
    QStringLiteral("この用紙サイズはTovrenKWで処理が出来ません。\r設定し直して下さい。\r");
inline const QString ShownPaperChangeMessage =
    QStringLiteral("表示中の用紙サイズは変更できません。");
inline const QString ShownPaperDeleteMessage =
    QStringLiteral("表示中の用紙サイズは削除できません。");
inline const QString BuiltInPaperChangeMessage =
    QStringLiteral("以下の用紙サイズは変更できません。\r\rA4 210x297mm / A5 148x210mm / A5横 "
                   "210x148mm / B5 182x257mm\r"
                   "はがき 100x148mm / はがき横 148x100mm / ユーザー定義\r");
inline const QString BuiltInPaperDeleteMessage =
    QStringLiteral("以下の用紙サイズは削除できません。\r\rA4 210x297mm / A5 148x210mm / A5横 "
                   "210x148mm / B5 182x257mm\r"
                   "はがき 100x148mm / はがき横 148x100mm / ユーザー定義\r");
inline const QString AddPaperCaption = QStringLiteral("用紙サイズの追加");
inline const QString ChangePaperCaption = QStringLiteral("用紙サイズの変更");

// The paper form's three fields as an entry "<name> <w>x<h>mm", or the message that
// refuses them: no name, no size, a size of 0, or one that is not a whole number of
// millimetres the page can have (1..2000). The name loses its outer blanks, which the
// settings file would drop anyway.
struct TPaperInput {
    QString Entry;
    QString Message;
};
TPaperInput PaperEntryFromFields(const QString& name, const QString& width, const QString& height);

// The paper form's fields for an entry being changed.
struct TPaperFields {
    QString Name, Width, Height;
};
TPaperFields PaperFieldsOf(const QString& entry);

// The list as the dialog edits it, with its selection. "ユーザー定義" stays last; the
// built-in papers and the paper the page shows can be neither changed nor deleted.
// Every operation that needs a selection does nothing without one.
class TPaperListEdit {
public:
    TPaperListEdit(QStringList entries, QString shownPaper);

    const QStringList& Entries() const { return entries_; }
    int Selected() const { return selected_; }
    // -1 or an index out of range clears the selection.
    void Select(int index);

    struct TButtons {
        bool Change = false, Up = false, Down = false, Delete = false;
        friend bool operator==(const TButtons&, const TButtons&) = default;
    };
    TButtons Buttons() const;

    bool MoveUp();
    bool MoveDown();
    // The seven built-in papers, nothing selected.
    void Reset();

    // What an edit of the list may do: Allowed, or refused with Message; neither (no
    // message) when there is nothing to act on.
    struct TCheck {
        bool Allowed = false;
        QString Message;
    };
    // Refused with 256 entries already.
    TCheck CheckAdd() const;
    // Inserted before the last entry when nothing or the last is selected, else after the
    // selection; the new entry is selected.
    void Add(const QString& entry);
    // The selection may be changed: not a built-in paper, not the paper shown.
    TCheck CheckChange() const;
    void ReplaceSelected(const QString& entry);
    // Deletes the selection and selects the one before it (or the first).
    TCheck DeleteSelected();

private:
    TCheck Protection(const QString& shownMessage, const QString& builtInMessage) const;

    QStringList entries_;
    QString shownPaper_;
    int selected_ = -1;
};
