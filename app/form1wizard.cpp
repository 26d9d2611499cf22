// The image-organising wizard command: the dialog over the main window, and on OK the
// computed rectangles applied to the image layers and the working element.

#include "form1.h"

#include "app/mainstate.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "document/putdown.h"
#include "platform/messagetext.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/modeflags.h"
#include "wizard/formwz.h"
#include "wizard/wizardapply.h"
#include "wizard/wizardorder.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>

namespace {

const QString NothingLoadedMessage = QStringLiteral("画像整理ウィザードは画像を読み込んでから使用してください");

// The dialog's view of the main window.
class TForm1WizardHost final : public TWizardHost {
public:
    explicit TForm1WizardHost(TForm1& form) : form_(form) {}

    TWizardPage Page() const override {
        TWizardPage page;
        page.OnScreen = QSize(form_.PageModel().PixelWidth(), form_.PageModel().PixelHeight());
        page.Printable = form_.Settings().PrintableArea;
        page.ViewScale = form_.Page().ViewScale;
        return page;
    }
    QStringList MainSizeList() const override {
        QStringList items;
        const QComboBox* combo = form_.Controls().ComboBox1;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        return items;
    }
    TSizeUnits Units() const override { return AppOptions().CgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent; }
    QString WorkFolder() const override { return AppFolders().WorkFolder; }
    void ShowError(const QString& message) override { ::ShowError(message); }
    std::optional<QString> InputBox(const QString& title, const QString& prompt, const QString& text) override {
        bool ok = false;
        const QString answer = QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal, text, &ok);
        return ok ? std::optional<QString>(answer) : std::nullopt;
    }
    bool AskYesNo(const QString& question) override {
        QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), MessageText(question),
                        QMessageBox::Yes | QMessageBox::No, dialogParent());
        return box.exec() == QMessageBox::Yes;
    }
    void ShowMessage(const QString& title, const QString& message) override {
        QMessageBox box(QMessageBox::NoIcon, title, MessageText(message), QMessageBox::Ok, dialogParent());
        box.exec();
    }

private:
    QWidget* dialogParent() const {
        QWidget* modal = QApplication::activeModalWidget();
        return modal ? modal : &form_;
    }
    TForm1& form_;
};

} // namespace

void TForm1::ConnectWizardCommands() {
    connect(ui->W1, &QAction::triggered, this, &TForm1::W1Click);
    connect(ui->W3, &QAction::triggered, this, &TForm1::W1Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TForm1::W1Click);
}

void TForm1::W1Click() {
    // Also an error that escapes the dialog must not leave the hand-over shut out.
    WizardRunning = true;
    const auto running = qScopeGuard([this] {
        WizardRunning = false;
        ResumeHandovers();
    });

    TWizardData data;
    MarkWizardImages(data, document_);
    if (document_.DocumentLoaded != 1) {
        ShowError(NothingLoadedMessage);
        return;
    }

    TForm1WizardHost host(*this);
    auto form = std::make_unique<TFormWz>(document_, data, host, this);
    TakeWizardPage(data, host.Page());
    data.WizardPreview = QImage(InitialWizardPreviewSize, QImage::Format_BGR888);
    data.WizardPreview.fill(Qt::white);
    form->FillSetList(true);

    const TWizardLayout savedLayout = document_.Wizard;
    std::array<std::int32_t, ElementCount> savedOrder{};
    for (int n = 0; n <= LastLayer; ++n)
        savedOrder[std::size_t(n)] = document_.Layers[n].WzPrint;

    form->BitBtn1Click();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        form->move(s.x() + (s.width() - form->frameGeometry().width()) / 2,
                   s.y() + (s.height() - form->frameGeometry().height()) / 2);
    }
    if (form->exec() == QDialog::Accepted) {
        ApplyWizardLayout(data);
        document_.PageChanged = true;
    } else {
        document_.Wizard = savedLayout;
        for (int n = 0; n <= LastLayer; ++n)
            document_.Layers[n].WzPrint = savedOrder[std::size_t(n)];
        document_.WzStretchText.clear();
        if (form->WzDefaultsUsed == 1)
            document_.WzOkOne = 1;
    }
    form.reset();
    ShowLayerToolbar(true);
}

void TForm1::ApplyWizardLayout(const TWizardData& data) {
    QCoreApplication::processEvents();
    SetBusyCursor(true);
    QString failure;
    const auto report = [&failure](const QString& message) {
        if (failure.isEmpty())
            failure = message;
    };
    try {
        ::BuildPageBackground();
        TWizardApplySettings settings;
        settings.WorkFolder = AppFolders().WorkFolder;
        settings.SmoothZoom = AppOptions().SmoothZoom == 1;
        settings.ViewScale = page_.ViewScale;
        for (int n = 0; n <= LastLayer; ++n) {
            if (data[n].WzUsed != 1)
                continue;
            if (n == 0) {
                ui->Image1->setGeometry(WizardPlacedRect(data[0], page_.ViewScale));
                document_.Layers[0].LoadedImgW = document_.Layers[0].LoadedImgH = 0;
                // The preview's pictures follow the element; the window waits for the
                // redraw at the end.
                preview_.PreviewNoRefresh = 1;
                ::DrawPreviewWindow();
                preview_.PreviewNoRefresh = 0;
                document_.Layers[0].ImgSize = document_.WzStretchText;
                ::InsertSizeText(ui->ComboBox1, document_.WzStretchText);
                SelectComboText(ui->ComboBox1, document_.WzStretchText);
                continue;
            }
            ApplyWizardRectToLayer(document_, page_.Bitmaps.PageImage, data[n], n, document_.WzStretchText, settings,
                                   report);
            ui->ScrollBox1->setFocus();
            ui->PaintBox1->repaint();
        }
        if (data[0].WzUsed == 1)
            ::RenderWorkingElement();
        if (const int first = ElementAtOrder(document_.Layers, 0); first > 0)
            SelectLayer(document_, *this, first);
    } catch (const Exception& e) {
        if (failure.isEmpty())
            failure = e.Message();
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = QString::fromLocal8Bit(e.what());
    }
    SetBusyCursor(false);
    if (!failure.isEmpty())
        ShowError(failure);
    // Also after a failure: the layers placed so far are shown where the table has them.
    ::RecomposePage();
    ::DrawPreviewWindow();
    UpdateStatusBar();
}
