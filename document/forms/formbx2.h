#pragma once
// The figure dialog TFormBx2 ("図形の編集"): edits the figure attributes of one element
// (the working figure or a stored figure layer). Every change is written into the
// element's attributes at once and the page is asked to show it; the caller keeps or
// restores the attributes when the dialog closes. Its controls carry the component names
// the handlers are named after.

#include "document/layertable.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

class QButtonGroup;

namespace Ui {
class TFormBx2;
}

// What the dialog asks of the window that opened it.
class TFigureDialogHost {
public:
    virtual ~TFigureDialogHost() = default;
    virtual void ShowError(const QString& message) = 0;
    // The main window's colour dialog from a COLORREF; nullopt when cancelled.
    virtual std::optional<std::uint32_t> ChooseColour(std::uint32_t initial) = 0;
    // The edited figure shown on the page (RedrawFigureArea).
    virtual void RedrawFigureArea() = 0;
};

class TFormBx2 : public QDialog {
    Q_OBJECT
public:
    // target: 0 the working element, n stored layer n of doc.
    TFormBx2(TDocument& doc, int target, TFigureDialogHost& host, QWidget* owner = nullptr);
    ~TFormBx2() override;

    const Ui::TFormBx2& Controls() const { return *ui; }

    // Shows the element's attributes; filling acts on no handler and changes nothing.
    void FillControls();

    // The controls' handlers: each writes into the element's attributes and redraws.
    void RadioGroup1Click(int index);
    void CheckBox2Click();
    void CheckBox1Click();
    void CheckBox3Click();
    void ComboBox2Change();
    void Button1Click();
    void Button2Click();
    void Edit2Change();
    void TrackBar2Change();
    void ComboBox1Change();
    void TrackBar3Change();

protected:
    // Edit2KeyPress: only digits and backspace reach the roundness box.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    TFigureAttrs& Attrs();
    // The controls that depend on others enabled as those stand.
    void EnableOutlineControls();
    void EnableFillControls();
    void EnableRoundnessControls();

    std::unique_ptr<Ui::TFormBx2> ui;
    QButtonGroup* kinds_ = nullptr; // RadioGroup1's items
    TDocument& doc_;
    int target_;
    TFigureDialogHost& host_;
    // Re-entry guards of the two track bars.
    bool roundnessGuard_ = false;
    bool transparencyGuard_ = false;
};
