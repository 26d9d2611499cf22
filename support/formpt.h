#pragma once
// TFormPt, the print selection: every layer shown on the page, or the element being
// edited only.

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace Ui {
class TFormPt;
}

class TFormPt : public QDialog {
    Q_OBJECT
public:
    explicit TFormPt(QWidget* parent = nullptr);
    ~TFormPt() override;

    const Ui::TFormPt& Controls() const { return *ui; }

    // RadioGroup1's selected item: 0 "表示画像全て印刷", 1 "選択画像のみ印刷", -1 none.
    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    std::unique_ptr<Ui::TFormPt> ui;
    QButtonGroup* items_ = nullptr;
};
