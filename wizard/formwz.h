#pragma once
// The wizard dialog TFormWz: the preview of the layout beside the ten settings, the
// image-order group and the setting-set group. Every change of a setting goes into the
// edited copy of the layout, is committed to the document's applied copy at once and
// laid out again. The dialog never touches the layers' geometry; the wizard command
// applies the rectangles once the dialog is closed with OK.

#include "document/layertable.h"
#include "settings/sizetext.h"
#include "wizard/wizardlayout.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class TFormWz;
}

// What the dialog needs of the main window.
class TWizardHost {
public:
    virtual ~TWizardHost() = default;
    // The page at its view scale, as the page model and the printable frame give it.
    virtual TWizardPage Page() const = 0;
    // The items of the main window's size list.
    virtual QStringList MainSizeList() const = 0;
    virtual TSizeUnits Units() const = 0;
    virtual QString WorkFolder() const = 0;
    // The program's error box.
    virtual void ShowError(const QString& message) = 0;
    // An input box; nullopt when it is cancelled.
    virtual std::optional<QString> InputBox(const QString& title, const QString& prompt, const QString& text) = 0;
    // A confirmation with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& question) = 0;
    // A plain message box with an OK button.
    virtual void ShowMessage(const QString& title, const QString& message) = 0;
};

inline const QString MagnificationTooLargeMessage = QStringLiteral("拡大率が大きすぎます。");

class TFormWz : public QDialog {
    Q_OBJECT
public:
    // The dialog of one wizard run over doc, whose wizard data the run keeps in data.
    TFormWz(TDocument& doc, TWizardData& data, TWizardHost& host, QWidget* owner);
    ~TFormWz() override;

    const Ui::TFormWz& Controls() const { return *ui; }
    // The run's wizard data: the rectangles of the last layout, the order, the preview.
    const TWizardData& Data() const { return data_; }

    void FormCreate();
    // First call: set-up; later calls: OK.
    void BitBtn1Click();
    // The initialise command.
    void BitBtn4Click();
    // Commit and lay out (follows every move in the order list).
    void BitBtn3Click();
    void ComboBox1Change();
    void NumberFieldChange(int field);
    void CheckBox3Click();
    void CheckBox4Click();
    void CheckBox5Click();
    void ListBox1Click();
    void Button1Click();
    void Button2Click();
    void BitBtn5Click();
    void BitBtn6Click();
    // The setting sets.
    void ComboBox8Change();
    void Button6Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    // Fills the set list; from the wizard command it then selects LastKwwizard.
    void FillSetList(bool fromCommand);

    void CommitWizardSettings();
    void RevertWizardSettings();
    void CommitWizardSettingsAndLayout();
    void BuildImageOrderList();
    void ShowWizardSettingsPanel();
    // LayoutWizardImages with the hourglass and a repaint of the dialog.
    void LayoutWizardImages();

    // Dialog state.
    int WzInitDone = 0;
    int WzLoadingSet = 0;
    int WzDefaultsUsed = 0;
    int WzSelected = -1;
    bool SortGroupShown = false;
    bool DiskGroupShown = false;
    // The edited copy of the layout and its size text.
    TWizardLayout Edited;
    QString EditedStretchText;

    // How long the hourglass stays after a set is written, in milliseconds.
    int SavePause = 250;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintBox1Paint();
    // The number field of WzRow, WzHeader, WzHeaderLeft, WzBaseSpace, WzRightSpace or
    // WzDownSpace, in that order (ComboBox2, 3, 7, 4, 5, 6).
    QComboBox* NumberCombo(int field) const;
    void ShowNumberFields(const TWizardLayout& layout);
    void ShowMagnification(const QString& text);
    void EnableAlignedControls(bool aligned, std::int32_t headerLeft);
    void MoveOrderRow(int step);
    void EnableSetButtons(bool enabled);
    // Writes the applied values under name with the hourglass; written runs once they are
    // in the file. False (after the error box) when the file could not be written.
    bool WriteSetWithPause(const QString& name, const std::function<void()>& written = {});
    QString SetFileName() const;

    std::unique_ptr<Ui::TFormWz> ui;
    TDocument& doc_;
    TWizardData& data_;
    TWizardHost& host_;
    TThumbnailLoader thumbnails_;
    bool moving_[2] = {false, false};
    bool initialising_ = false;
};

// The thumbnail's size in the order group's picture box: fitted keeping its proportions
// when it is wider or higher than the box, else as it is.
QSize FitThumbnailToBox(QSize thumbnail, QSize box);
