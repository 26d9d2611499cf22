#pragma once
// The main window TForm1: start-up and shut-down, the hand-over and dropped files, and
// the state of its menus, tool buttons, caption and layer toolbar. The controls are
// laid out in mainwindow.ui under the component names the rest of the program uses.

#include "platform/messagechannel.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string_view>

class QAction;
class QComboBox;
class QWidget;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and runs the whole start-up (FormCreate) with the program's
    // command-line arguments (without the program name).
    explicit TForm1(QStringList arguments, QWidget* parent = nullptr);
    // Shut-down (FormDestroy).
    ~TForm1() override;

    const Ui::TForm1& Controls() const { return *ui; }

    // The window handle other instances find in KwNo.
    std::uintptr_t ApplicationHandle() const;

    // Single-instance hand-over, dropped files, files named by another program.
    void fxCommRX1CommReceived(const QString& sMessage);
    void WMDropFiles(const QStringList& fileNames);
    void WMUser();

    // Start-up and shut-down.
    void FormClose();
    void FormResize();

    // The state of the menus and controls.
    void SetEditModeMenus(int mode);
    void EnableMainControls(bool enabled);
    void ShowLayerToolbar(bool show);
    void SetDocumentCaption(const QString& name);
    // A long operation's progress text in the caption ("データ保存中(1/3)"...).
    void ShowProgressCaption(const QString& text);
    void BringMainWindowToFront();

    // The delete-all command; also the new document of start-up.
    void D1Click();

    // What the delete-all command does to the window, in its order.
    void MoveImage1(int left, int top);
    void ResizeImage1(int width, int height);
    void SetImage1Visible(bool visible);
    void SetRichEditOptions(std::uint32_t options);
    void ParkRichEdit();
    void RefillSizeCombo(std::int32_t cgScale, const QString& defaultSize);
    void SelectSizeText(const QString& text);
    void SelectFirstPosition();
    void ClearStatusPanels();
    void HideUndoMenuItems();
    void DisableMenuItems(const QStringList& names);
    void ShowProgramTitle();
    void FocusPage();

    // A menu item, tool button or combo by its component name: menu items are actions,
    // a submenu is its menu's action. nullptr/false when there is no such component.
    QAction* MenuItem(std::string_view name) const;
    QWidget* Control(std::string_view name) const;
    bool SetItemVisible(std::string_view name, bool visible);
    bool SetItemEnabled(std::string_view name, bool enabled);
    bool ItemVisible(std::string_view name) const;
    bool ItemEnabled(std::string_view name) const;

    // " [縮小モード]" while reduced mode is on, else empty (reduced mode sets it).
    QString ReducedModeSuffix;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateUndoMenuItems(std::int32_t undoMax);
    void ReadPrinterGeometry();
    // Reduced mode and the paper-change handler; written with their parts.
    void S1Click();
    void ComboBox3Change();
    std::int32_t HandleChannelMessage(const TChannelMessage& message);
    bool HandoverBlocked() const;

    std::unique_ptr<Ui::TForm1> ui;
    QStringList arguments_;
    MessageReceiver* fxCommRX1 = nullptr;
    QList<QAction*> undoItems_;
    // The page model's margins in millimetres, from the printer at start-up.
    long double topMargin_ = 0, leftMargin_ = 0, bottomMargin_ = 0, rightMargin_ = 0;
};

// The one main window while it exists (the error box and other parts reach it here).
extern TForm1* Form1;

// The error box: the application brought to the front, then a modal box titled
// "Tovren Layzel" with the error icon and an OK button.
void ShowError(const QString& message);

// Selects the first item exactly equal to text (case-sensitive); false and the
// selection unchanged when there is none. Like every fill from code, it fires no
// change handler.
bool SelectComboText(QComboBox* combo, const QString& text);
