#pragma once
// TForm3, the user-defined paper size: a name and a width and height in millimetres.
// The support library shows it in its short layout (no name row) from SetUserSize; the
// program's options dialog uses the full layout to edit paper entries. One source
// serves both.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class TForm3;
}

// The sizes a paper may have, in whole millimetres. A larger one would reach the page
// allocation as gigabytes.
inline constexpr std::int32_t MinUserPaperMm = 1;
inline constexpr std::int32_t MaxUserPaperMm = 2000;

// A size edit's text as a paper side: digits only (no sign, no blanks), MinUserPaperMm
// to MaxUserPaperMm. Anything else, pasted text included, is no size.
std::optional<std::int32_t> ParseUserPaperMillimetres(const QString& text);

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    const Ui::TForm3& Controls() const { return *ui; }
    Ui::TForm3& Controls() { return *ui; }

    // The layout without the name row, 65 pixels high.
    void UseShortLayout();

    // The key filter of Edit1 and Edit2: digits and backspace pass; any other character
    // is dropped (key becomes null) with a beep. Keys that type nothing (arrows, Delete,
    // Tab, Enter, Escape) never reach it.
    void Edit1KeyPress(QObject* sender, QChar& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TForm3> ui;
};
