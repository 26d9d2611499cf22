#pragma once
// The options dialog TFormOp ("詳細設定 - Tovren Layzel"): shows the values it is given
// and gives back what the user set; writing them is the caller's (TForm1::O5Click). Its
// rules live in optionrules; the controls carry the component names the handlers are
// named after.

#include "app/optionrules.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFormOp;
}
class QComboBox;

class TFormOp : public QDialog {
    Q_OBJECT
public:
    // sizeList: the items of the main window's size list; shownPaper: the paper the page
    // shows, which the list editor protects; units: the print units in force.
    TFormOp(const TOptionValues& values, const QStringList& sizeList, const QString& shownPaper,
            TSizeUnits units, QWidget* owner = nullptr);
    ~TFormOp() override;

    const Ui::TFormOp& Controls() const { return *ui; }
    // The values as the controls stand; an empty wheel field gives the value it opened with.
    TOptionValues Values() const;

    void CheckBox7Click();
    void TrackBar1Change();
    void ComboBox2Change();
    void Button1Click();
    void ListBox1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    // The wheel fields' key filter: digits and backspace pass, anything else is dropped
    // without a sound (key becomes null).
    void Edit1KeyPress(QChar& key);
    void Edit2KeyPress(QChar& key);
    void Edit3KeyPress(QChar& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void Fill();
    void ShowFont();
    // ListBox1 shown as the editor holds it, with its selection.
    void ShowPaperList();
    // The paper form "用紙サイズの追加" or "用紙サイズの変更" with fields; the entry, or
    // nothing when cancelled or refused (the refusal shown).
    std::optional<QString> AskPaperEntry(const QString& caption, const TPaperFields& fields);

    std::unique_ptr<Ui::TFormOp> ui;
    TOptionValues filled_;
    TPaperListEdit papers_;
    TSizeUnits units_;
    // The default print size selected before the list's latest change.
    QString defaultSize_;
    TFontAttrs font_;
};
