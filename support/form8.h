#pragma once
// TForm8, the about box: the program's name and version, the maker's two lines and a
// button that opens the home page.

#include <QDialog>
#include <memory>

namespace Ui {
class TForm8;
}

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;

    const Ui::TForm8& Controls() const { return *ui; }

    // The home-page button: the address opened in the desktop's browser.
    void BitBtn2Click();

private:
    std::unique_ptr<Ui::TForm8> ui;
};
