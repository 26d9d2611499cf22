#include "form1.h"

#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "settings/appsettings.h"
#include "app/editmodemenus.h"
#include "app/handover.h"
#include "app/mainstate.h"
#include "settings/modeflags.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "app/programmain.h"
#include "app/toolicons.h"
#include "document/deleteall.h"
#include "document/opening.h"
#include "document/pagebitmaps.h"
#include "imaging/spis.h"
#include "platform/desktopopen.h"
#include "platform/graphicformats.h"
#include "platform/inifile.h"
#include "platform/jpegimage.h"
#include "platform/messagetext.h"
#include "platform/nkprinter.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/textcodec.h"
#include "settings/sizetext.h"
#include "ui_mainwindow.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include "platform/richedit.h"
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <tuple>

// Info messages of this category record what the window received from outside
// (QT_LOGGING_RULES="tovren.handover.info=true").
Q_LOGGING_CATEGORY(lcHandover, "tovren.handover", QtWarningMsg)

TForm1* Form1 = nullptr;

namespace {

QString qName(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

void deleteIfExists(const QString& fileName) {
    if (FileExists(fileName))
        QFile::remove(fileName);
}

Real screenPixelsPerInch() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<Real>(screen->logicalDotsPerInch()) : 96.0L;
}

} // namespace

namespace {

// Fits a window's frame into the available area of its screen once the window manager
// has framed it (until then its frame is its client area), then goes. The place of a
// window brought onto a screen is its frame's, but its size is the client area's: at the
// screen's own size its title bar and borders would push its foot, with the status bar,
// past the screen's edge.
class TFrameFitter : public QObject {
public:
    explicit TFrameFitter(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == &window_ && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize))
            QMetaObject::invokeMethod(this, &TFrameFitter::fit, Qt::QueuedConnection);
        return false;
    }

private:
    void fit() {
        if (done_ || !window_.isVisible() || window_.windowState() != Qt::WindowNoState || !window_.screen())
            return;
        const QRect frame = window_.frameGeometry();
        const QRect client = window_.geometry();
        if (frame == client)
            return;
        done_ = true;
        const QRect area = window_.screen()->availableGeometry();
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                               frame.right() - client.right(), frame.bottom() - client.bottom());
        const QSize size = client.size().boundedTo(area.size().shrunkBy(margins)).expandedTo(QSize(1, 1));
        const QSize outer = size.grownBy(margins);
        const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width()));
        const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height()));
        if (size != client.size())
            window_.resize(size);
        if (QPoint(x, y) != frame.topLeft())
            window_.move(x, y);
        deleteLater();
    }

    QWidget& window_;
    bool done_ = false;
};

} // namespace

QRect PlaceWindow(QWidget& window, const TWindowPlace& stored) {
    const QRect placed = PlaceOnScreens(stored);
    window.move(placed.topLeft());
    window.resize(placed.size());
    // Only a window that had to be brought onto a screen: one the user left partly off
    // its screen stays where it was.
    if (placed.x() != stored.Left || placed.y() != stored.Top || placed.width() != std::max(stored.Width, 1) ||
        placed.height() != std::max(stored.Height, 1))
        new TFrameFitter(window);
    return placed;
}

QRect PlaceOnScreens(const TWindowPlace& window) {
    QRect primaryArea;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        primaryArea = screen->availableGeometry();
    QList<QRect> screenAreas;
    for (QScreen* screen : QGuiApplication::screens())
        screenAreas.append(screen->availableGeometry());
    return PlaceWindowOnScreens(window, screenAreas, primaryArea);
}

namespace {

// Names the main window while it is made: its set-up reaches it through Form1 (the
// preview window it makes, the owner of an error box). When the making fails, the name
// and the flags of a started window go before the window's parts do, so that the error
// box of the failed start, and whatever runs while the parts go, find no window.
class TNamedWhileMade {
public:
    explicit TNamedWhileMade(TForm1* form) : form_(form) { Form1 = form; }
    ~TNamedWhileMade() {
        if (made_)
            return;
        if (Form1 == form_)
            Form1 = nullptr;
        ::StartupDone = false;
        PageReady = false;
        PageSetupFailed = false;
        PreviewOffAtStart = false;
    }
    TNamedWhileMade(const TNamedWhileMade&) = delete;
    TNamedWhileMade& operator=(const TNamedWhileMade&) = delete;
    void Made() { made_ = true; }

private:
    TForm1* form_;
    bool made_ = false;
};

} // namespace

TForm1::TForm1(QStringList arguments, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), QuickRep1(screenPixelsPerInch()),
      arguments_(std::move(arguments)) {
    TNamedWhileMade named(this);
    // The window's face at 12 pixels, given before its controls exist: each takes it once
    // as it is made, where a font set afterwards is resolved through all of them again.
    QFont windowFont = font();
    windowFont.setFamilies({QStringLiteral("ＭＳ Ｐゴシック")});
    windowFont.setPixelSize(12);
    setFont(windowFont);
    ui->setupUi(this);
    for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
        statusPanels_[i] = new QLabel(ui->StatusBar1);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The last panel runs on to the window's edge, as a status bar's last panel
        // does, so the layer count is never cut.
        const bool last = i + 1 == statusPanels_.size();
        if (last)
            statusPanels_[i]->setMinimumWidth(50);
        else
            statusPanels_[i]->setFixedWidth(180);
        ui->StatusBar1->addWidget(statusPanels_[i], last ? 1 : 0);
    }
    // The page lies on a silver ground; its container draws nothing of its own.
    QPalette silver = ui->ScrollBox1->viewport()->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    ui->ScrollBox1->viewport()->setPalette(silver);
    ui->ScrollBox1->viewport()->setAutoFillBackground(true);
    // The floating layer toolbar is silver too, whatever the style's window colour.
    QPalette toolbar = ui->Panel3->palette();
    toolbar.setColor(QPalette::Window, QColor(192, 192, 192));
    ui->Panel3->setPalette(toolbar);
    ui->NkTransparent1->setAutoFillBackground(false);
    SetToolButtonPictures();
    // The three lists grow with what they hold; each is kept as wide as its longest entry.
    for (QComboBox* combo : {ui->ComboBox1, ui->ComboBox2, ui->ComboBox3}) {
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        QAbstractItemModel* model = combo->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, &TForm1::FitToolbarCombos);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TForm1::FitToolbarCombos);
        connect(model, &QAbstractItemModel::modelReset, this, &TForm1::FitToolbarCombos);
    }

    auto* units = new QActionGroup(this);
    units->addAction(ui->N29);
    units->addAction(ui->DPID1);
    auto* alignment = new QButtonGroup(this);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->LeftBtn), static_cast<QAbstractButton*>(ui->CenterBtn),
                               static_cast<QAbstractButton*>(ui->RightBtn), static_cast<QAbstractButton*>(ui->TateBtn)})
        alignment->addButton(b);

    connect(ui->D1, &QAction::triggered, this, UnlessEditDataBusy(&TForm1::D1Click));
    connect(ui->D6, &QAction::triggered, this, UnlessEditDataBusy(&TForm1::D1Click));
    connect(ui->Exit1, &QAction::triggered, this, &QWidget::close);
    // The user's choices only: filling the lists from code runs no handler.
    connect(ui->ComboBox2, &QComboBox::activated, this, UnlessEditDataBusy(&TForm1::ComboBox2Change));
    connect(ui->ComboBox3, &QComboBox::activated, this, UnlessEditDataBusy(&TForm1::ComboBox3Change));
    connect(ui->N3, &QAction::triggered, this, &TForm1::N3Click);
    ui->PaintBox1->installEventFilter(this);

    ConnectOpeningCommands();
    ConnectMouseCommands();
    ConnectPrintCommands();
    ConnectEditDataCommands();
    ConnectColourCommands();
    ConnectLayerCommands();
    ConnectWizardCommands();
    ConnectPreviewCommands();
    ConnectClipboardCommands();
    ConnectReloadCommands();
    ConnectOptionsCommands();
    ConnectKeyboard();
    ConnectCombinedPreviewCommands();

    fxCommRX1 = new MessageReceiver([this](const TChannelMessage& m) { return HandleChannelMessage(m); }, this);
    // The plug-in list comes with the window's stored components: its search runs before
    // FormCreate, so the files named on the command line can be plug-in pictures.
    SPIs1 = std::make_unique<TSPIs>();
    SPIs1->GraphicPreview = false;
    SPIs1->SearchOptions = spsSusieDir | spsAppDir;
    SPIs1->Loaded();
    FormCreate();
    if (SetUpEndHook)
        SetUpEndHook(*this);
    named.Made();
}

TForm1::~TForm1() {
    FormDestroy();
    if (Form1 == this)
        Form1 = nullptr;
}

std::uintptr_t TForm1::ApplicationHandle() const { return static_cast<std::uintptr_t>(winId()); }

// ---------------------------------------------------------------------------------------
// Start-up and shut-down

void TForm1::FormCreate() {
    // 1. The message filter for dropped files and WM_COPYDATA has no counterpart here.

    // 2. Folders and the settings file.
    QString folderMessage = SetUpAppFolders(AppFolders(), ProgramFilePath());
    TAppFolders& folders = AppFolders();
    const QString refusedMessage = SetRefusedSettingsFileAside(folders.SettingsFileName);
    if (folderMessage.isEmpty())
        folderMessage = refusedMessage;
    IniFile ini(folders.SettingsFileName);
    // Start-up writes back most of what it reads: the file is written once, when it ends.
    IniFileBatch settingsWrites(folders.SettingsFileName);
    // Said once the page is set up, each in its own box.
    QStringList startupMessages;

    // 3. Work objects (the document's), and the extension "jpe" as a JPEG picture.
    RegisterGraphicFormat(QStringLiteral("jpe"), QStringLiteral("JPEG イメージファイル"),
                          [] { return std::make_unique<TJPEGImage>(); });

    // 4. The editor's option word; the out-of-sight controls.
    document_.HorizontalEditOptions = ui->RichEdit2->Options();
    for (QWidget* w : {static_cast<QWidget*>(ui->RichEdit2), static_cast<QWidget*>(ui->BitBtn2),
                       static_cast<QWidget*>(ui->PanelRichInput)})
        w->move(w->x(), -9999);

    // 5.
    ::StartupDone = false;
    PageReady = false;
    PageSetupFailed = false;
    PreviewOffAtStart = false;

    // 6.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInch() >= 101) {
        ui->ComboBox1->resize(ui->ComboBox1->width() + 5, ui->ComboBox1->height());
        for (QWidget* w : {static_cast<QWidget*>(ui->Label2), static_cast<QWidget*>(ui->ComboBox2),
                           static_cast<QWidget*>(ui->Label3), static_cast<QWidget*>(ui->ComboBox3)})
            w->move(w->x() + 5, w->y());
    }
    ui->A3->setVisible(false);

    // 7. Print units and undo depth.
    TAppOptions& options = AppOptions();
    options.CgScale = ReadStartupInteger(ini, "CgScale");
    options.UndoMax = ReadStartupInteger(ini, "UndoMax");

    // 8.
    CreateUndoMenuItems(options.UndoMax);

    // 9. A new document; this also creates and empties the work folders. The default
    // size is read at step 20; until then the size list holds 100 % in the units.
    options.CgDefaultSize = StartupDefaultSizeText(QStringLiteral("100%"), options.CgScale);
    D1Click();
    if (folderMessage.isEmpty())
        folderMessage = WorkFolderMessage(folders);

    // 10.
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInch() == 120)
        QuickRep1.SetZoom(80);

    // 11.
    ui->NkTransparent1->move(0, 0);
    setAcceptDrops(true);
    ui->Shape2->setFrameShape(QFrame::NoFrame);
    ui->BitBtn2->move(-1000, -1000);
    const QList<QFrame*> handles{ui->ShapeP1, ui->ShapeP2, ui->ShapeP3, ui->ShapeP4,
                                 ui->ShapeP5, ui->ShapeP6, ui->ShapeP7, ui->ShapeP8};
    for (int i = 0; i < handles.size(); ++i) {
        handles[i]->setProperty("Tag", i + 1);
        handles[i]->resize(5, 5);
    }

    // 12.
    ReadPrinterGeometry();

    // 14. Window geometry: the frame's position and the client area's size. Set before
    // step 13 gives the window its handle: a window that already has one takes a
    // position as its client area's, so each start would move it up by the frame's
    // title bar. A position that would leave the window mostly off every screen is
    // moved onto the primary screen.
    QSize screenSize(1024, 768);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenSize = screen->geometry().size();
    const QSize defaultSize = DefaultWindowSize(screenSize.width(), screenSize.height());
    const int top = ReadStartupInteger(ini, "WindowTop");
    const int left = ReadStartupInteger(ini, "WindowLeft");
    const int width = ReadStartupInteger(ini, "WindowWidth", defaultSize.width());
    const int height = ReadStartupInteger(ini, "WindowHeight", defaultSize.height());
    normalGeometry_ = PlaceWindow(*this, {left, top, width, height});
    if (ReadStartupInteger(ini, "WindowMaximized") == 1)
        setWindowState(windowState() | Qt::WindowMaximized);

    // 13. The handle other instances find, and the channel they reach it on.
    const QString handle = QString::number(ApplicationHandle());
    Registry registry;
    if (registry.OpenKey(KwRegistryKey, true))
        registry.WriteString(QStringLiteral("KwNo"), handle);
    ini.WriteString(SettingsSection, QStringLiteral("KwNo"), handle);
    if (fxCommRX1->Listen(ApplicationHandle()))
        qCInfo(lcHandover).noquote() << "listening:" << handle;
    else
        qCWarning(lcHandover) << "cannot listen for other instances on" << MessageChannelName(ApplicationHandle());

    // 15, 16. Paper list and current paper.
    const TStartupPaper paper = ReadStartupPaper(ini);
    {
        const QSignalBlocker blocker(ui->ComboBox3);
        ui->ComboBox3->clear();
        ui->ComboBox3->addItems(paper.Entries);
    }
    SelectComboText(ui->ComboBox3, paper.Selected);

    // 17.
    ApplyPaperSize();
    ReducedModeSuffix.clear();

    // 18. Reduced mode; otherwise the paper is applied again at full scale.
    if (ReadStartupInteger(ini, "SmallMode") == 1) {
        S1Click();
    } else {
        page_.ViewScale = 1.0L;
        ComboBox3Change();
    }

    // 19.
    ReadStartupOptions(ini, options);

    // 20. Default print size, in the units in force. A size no picture can take is
    // replaced, written back so that it is told once.
    const QString storedSize = ReadStartupSizeText(ini);
    bool sizeRefused = false;
    options.CgDefaultSize = StartupDefaultSizeText(storedSize, options.CgScale, &sizeRefused);
    if (sizeRefused) {
        ini.WriteString(SettingsSection, QStringLiteral("CgDefaultSize"), options.CgDefaultSize);
        startupMessages.append(
            RefusedDefaultSizeMessage(storedSize, options.CgDefaultSize, folders.SettingsFileName));
    }
    ::InsertSizeText(ui->ComboBox1, options.CgDefaultSize);
    SelectComboText(ui->ComboBox1, options.CgDefaultSize);

    // 21.
    ReadStartupDebugOptions(ini, options);

    // 22.
    deleteIfExists(folders.ProgramDataFolder + QStringLiteral("TovrenKwTemp.bmp"));

    // 23. The page picture.
    try {
        const QSize page(QuickRep1.PixelWidth(), QuickRep1.PixelHeight());
        if (page.isEmpty())
            throw EOutOfMemory(QStringLiteral("No page for the paper"));
        ui->PaintBox1->setGeometry(0, 0, page.width(), page.height());
        ui->NkTransparent1->resize(page);
        page_.Bitmaps.PageImage = NewPageBitmap(page.width(), page.height());
    } catch (const std::exception&) {
        ShowError(QStringLiteral("この用紙サイズはTovrenKWで処理が出来ません。\rA4サイズに設定します。\r"
                                 "一旦終了しますので、起動し直して下さい。\r"));
        ini.WriteString(SettingsSection, QStringLiteral("PaperSizeName"), A4PaperEntry);
        PageSetupFailed = true;
    }

    // 24.
    BuildPageBackground();
    CreatePreviewWindow();
    EnableMainControls(false);

    // 25. Preview window geometry and whether it starts shown.
    ReadStartupPreviewGeometry(ini, options, frameGeometry(), screenSize);
    PlacePreviewWindow();
    if (ReadStartupInteger(ini, "PreviewOn") == 0) {
        PreviewOffAtStart = true;
        ui->P1->setText(QStringLiteral("プレビューを表示(&P)"));
    }

    if (!folderMessage.isEmpty())
        startupMessages.prepend(folderMessage);
    for (const QString& message : startupMessages)
        ShowError(message);

    // 26. A page that cannot be set up closes the window as soon as the loop runs.
    if (PageSetupFailed) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }

    // 27.
    PageReady = true;
    FitPreviewToWindow();

    // 28. Vertical-writing probe of the hidden editor.
    ui->RichEdit2->hide();
    ui->RichEdit2->SetOptions(ui->RichEdit2->Options() ^ ECO_VERTICAL);
    document_.VerticalEditOptions = ui->RichEdit2->Options();
    ui->RichEdit2->setEnabled(false);

    // 29. The command line.
    if (!arguments_.isEmpty()) {
        const THandoverOpen open = CommandLineOpenList(arguments_, FileExists);
        if (open.Several)
            ::OpenImageFiles(document_, *this, open.Items);
        else
            ::OpenImageFile(document_, *this, open.Name, open.Name);
    }

    // 30, 31.
    deleteIfExists(folders.ProgramDataFolder + QStringLiteral("範囲指定.bmp"));
    if (!settingsWrites.Commit() && folders.SettingsFolderReady)
        ShowError(SettingsNotWrittenMessage(folders.SettingsFileName));
    EnableMainControls(true);
    ::StartupDone = true;
    // What other instances handed over while we started is opened once the loop runs.
    ResumeHandovers();
}

void TForm1::CreateUndoMenuItems(std::int32_t undoMax) {
    auto* group1 = new QActionGroup(this);
    auto* group2 = new QActionGroup(this);
    group1->addAction(ui->UndoFile);
    group2->addAction(ui->UndoFile2);
    for (std::int32_t n = 1; n <= undoMax; ++n) {
        for (auto [menu, prefix, group] : {std::tuple{ui->U1, "Undo", group1}, std::tuple{ui->U2, "UndoA", group2}}) {
            auto* item = new QAction(QString(), menu);
            item->setObjectName(QLatin1String(prefix) + QString::number(n));
            item->setCheckable(true);
            item->setData(n); // the item's tag
            group->addAction(item);
            menu->addAction(item);
            undoItems_.append(item);
        }
    }
}

void TForm1::ReadPrinterGeometry() {
    TAppOptions& options = AppOptions();
    Real top = 0, left = 0;
    try {
        TNkPrinter& printer = NkPrinter();
        printer.SetPaperSizeNumber(9); // A4
        printer.ApplySettings();
        const QSize paper = printer.PaperSize();
        const QSize printable = printer.PrintableSize();
        // Both sizes are rounded from the driver's pixels; a printable area that comes
        // out a little larger than the paper (the PDF printer's does) means no margin.
        options.NonPrintableW = std::max(0, paper.width() - printable.width());
        options.NonPrintableH = std::max(0, paper.height() - printable.height());
        const QPoint offset = printer.PrintableOffset();
        top = offset.y() * 25.4L / printer.YDpi();
        left = offset.x() * 25.4L / printer.XDpi();
    } catch (const std::exception&) {
        // No printer, or a driver that cannot take the paper: the margins of a typical
        // A4 printer, no message.
        options.NonPrintableW = 69;
        options.NonPrintableH = 109;
        top = 3.033888888888889L;
        left = 3.457222222222222L;
    }
    QuickRep1.SetPageValue(TQuickRep::TopMargin, top);
    QuickRep1.SetPageValue(TQuickRep::LeftMargin, left);
    QuickRep1.SetPageValue(TQuickRep::BottomMargin, options.NonPrintableH / 10.0L - top);
    QuickRep1.SetPageValue(TQuickRep::RightMargin, options.NonPrintableW / 10.0L - left);
}

void TForm1::FormDestroy() {
    // A maximised or minimised window keeps the place it had in its normal state.
    const bool maximized = isMaximized();
    const QRect normal = windowState() == Qt::WindowNoState ? QRect(pos(), size()) : normalGeometry_;
    WriteIniInteger(SettingsSection, QStringLiteral("WindowLeft"), normal.x());
    WriteIniInteger(SettingsSection, QStringLiteral("WindowTop"), normal.y());
    WriteIniInteger(SettingsSection, QStringLiteral("WindowWidth"), normal.width());
    WriteIniInteger(SettingsSection, QStringLiteral("WindowHeight"), normal.height());
    WriteIniInteger(SettingsSection, QStringLiteral("WindowMaximized"), maximized ? 1 : 0);
    ClearWorkFolders();
    ::StartupDone = false;
    PageReady = false;
}

void TForm1::FormClose() {
    ReleasePreviewWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The print loop runs below this event and uses the window: the running job is
    // asked to stop, and the window closes once the loop has let go of it.
    // A save or load runs below this event: the window closes once it is done.
    if (EditDataBusy) {
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    if (PrintRunning) {
        if (!abortRequestedByClose_) {
            abortRequestedByClose_ = true;
            BitBtn1Click();
        }
        event->ignore();
        QTimer::singleShot(50, this, &QWidget::close);
        return;
    }
    abortRequestedByClose_ = false;
    if (!AskToSaveChanges()) {
        event->ignore();
        return;
    }
    closing_ = true;
    FormClose();
    event->accept();
}

void TForm1::SetToolButtonPictures() {
    const std::pair<QAbstractButton*, const char*> pictures[] = {
        {ui->BitBtn4, "open"},          {ui->BitBtn1, "print"},          {ui->SpeedButton1, "rotate-left"},
        {ui->SpeedButton2, "rotate-right"}, {ui->SpeedButton3, "reduced-mode"}, {ui->SpeedButton4, "preview"},
        {ui->SpeedButton5, "wizard"},   {ui->MoveBtn2, "move"},          {ui->FontBtn, "font"},
        {ui->LeftBtn, "align-left"},    {ui->CenterBtn, "align-center"}, {ui->RightBtn, "align-right"},
        {ui->TateBtn, "vertical"},      {ui->BackBtn, "edit-background"}, {ui->CopyBtn, "duplicate"},
        {ui->NewBtn, "new"},            {ui->DelBtn, "delete"},          {ui->ZukeiBtn, "figure"},
    };
    for (const auto& [button, name] : pictures) {
        button->setIcon(ToolIcon(QLatin1String(name)));
        button->setIconSize(QSize(16, 16));
    }
}

void TForm1::FitToolbarCombos() {
    // Left to right as laid out: each label as wide as its text, each combo as wide as
    // its longest entry (never narrower than laid out), the same gaps between them.
    struct Item {
        QWidget* widget;
        int gapAfter;
    };
    const Item items[] = {{ui->Label1, 2}, {ui->ComboBox1, 5}, {ui->Label2, 2},
                          {ui->ComboBox2, 6}, {ui->Label3, 2}, {ui->ComboBox3, 0}};
    int x = ui->Label1->x();
    for (const Item& item : items) {
        QWidget* w = item.widget;
        const int width = std::max(w->width(), w->sizeHint().width());
        w->setGeometry(x, w->y(), width, w->height());
        x += width + item.gapAfter;
    }
}

void TForm1::FormResize() {
    QWidget* client = centralWidget();
    const int cw = client->width();
    const int ch = client->height();
    const int top = ui->BitBtn4->y() + ui->BitBtn4->height() + 2;
    ui->ScrollBox1->setGeometry(0, top, cw, std::max(ch - top, 0));
    ui->Panel1->resize(std::max(cw - ui->Panel1->x(), 0), ui->Panel1->height());
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    RememberNormalGeometry();
    FormResize();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RememberNormalGeometry();
}

void TForm1::RememberNormalGeometry() {
    if (windowState() == Qt::WindowNoState && isVisible())
        normalGeometry_ = QRect(pos(), size());
}

// ---------------------------------------------------------------------------------------
// Hand-over, dropped files, files named by another program

bool TForm1::HandoverBlocked() const {
    // Nothing opens before start-up has finished or in the middle of a print (from its
    // selection dialog on), a wizard run, a resize of the working element or a save or
    // load of an edit-data file.
    // Nor while the save question asks whether the page may go, nor once the window has
    // closed.
    return !::StartupDone || PrintRunning || printCommandRunning_ || WizardRunning || ResizeMode || EditDataBusy ||
           handoverHolds_ > 0 || closing_;
}

void TForm1::ResumeHandovers() {
    if (!pendingMessages_.IsEmpty())
        QMetaObject::invokeMethod(this, &TForm1::DispatchPendingMessages, Qt::QueuedConnection);
}

std::int32_t TForm1::HandleChannelMessage(const TChannelMessage& message) {
    // Taken now and answered at once, handled once start-up has finished and nothing
    // else is being handed over: a sender never waits for our files to open (or for a
    // message box), and nothing that arrives while we start is lost. What waits is
    // bounded: beyond it a message is answered as one that was not taken.
    if (message.Msg != WM_COPYDATA && message.Msg != WM_USER && message.Msg != WM_SHOWWINDOW)
        return 0;
    // Only WM_COPYDATA's bytes are read.
    TPendingHandover item{{message.Msg, message.DwData, message.Msg == WM_COPYDATA ? message.Data : QByteArray()}, {}};
    // The name is the one SendFile holds as the message comes: another program may
    // write its next name before this one is opened.
    if (message.Msg == WM_USER)
        item.SendFile = ReadIniString(SettingsSection, QStringLiteral("SendFile"), QString());
    if (!pendingMessages_.Push(std::move(item))) {
        qCInfo(lcHandover) << "not taken: too much waits";
        return 0;
    }
    ResumeHandovers();
    return message.Msg == WM_COPYDATA ? 1 : 0;
}

void TForm1::DispatchPendingMessages() {
    if (!::StartupDone || dispatchingMessages_ || closing_)
        return;
    dispatchingMessages_ = true;
    // Names that arrive in the middle of a print, a wizard run, a resize or a save or
    // load wait in the queue, in their order, and each of those dispatches again when it
    // ends; bringing the window to the front waits for nothing.
    for (qsizetype i = 0; i < pendingMessages_.Size() && ::StartupDone;) {
        if (pendingMessages_.At(i).Message.Msg != WM_SHOWWINDOW && HandoverBlocked()) {
            ++i;
            continue;
        }
        const TPendingHandover item = pendingMessages_.TakeAt(i);
        const TChannelMessage& message = item.Message;
        switch (message.Msg) {
        case WM_SHOWWINDOW:
            qCInfo(lcHandover) << "front";
            BringMainWindowToFront();
            break;
        case WM_COPYDATA:
            // lpData: the joined names, then each name whole (see ReadHandoverData).
            ReceiveHandover(ReadHandoverData(message.Data, message.DwData, FileExists));
            break;
        case WM_USER:
            OpenSentFile(item.SendFile);
            break;
        default:
            break;
        }
    }
    dispatchingMessages_ = false;
}

QStringList TForm1::NamesLeftWaiting() const {
    QList<THandoverOpen> opens;
    for (qsizetype i = 0; i < pendingMessages_.Size(); ++i) {
        const TPendingHandover& item = pendingMessages_.At(i);
        if (item.Message.Msg == WM_COPYDATA)
            opens.append(ReadHandoverData(item.Message.Data, item.Message.DwData, FileExists));
        else if (item.Message.Msg == WM_USER)
            opens.append({false, item.SendFile, {}});
    }
    return NewStartArguments(opens);
}

void TForm1::fxCommRX1CommReceived(const QString& sMessage) {
    ReceiveHandover(SplitHandoverText(sMessage, FileExists));
}

void TForm1::ReceiveHandover(const THandoverOpen& open) {
    if (HandoverBlocked() || (!open.Several && open.Name.isEmpty())) {
        qCInfo(lcHandover).noquote() << "ignored:" << (open.Several ? open.Items.join(QLatin1Char(' ')) : open.Name);
        return;
    }
    if (open.Several) {
        qCInfo(lcHandover).noquote() << "list:" << open.Items.join(QLatin1Char('|'));
        ::OpenImageFiles(document_, *this, open.Items);
    } else {
        qCInfo(lcHandover).noquote() << "one:" << open.Name;
        ::OpenImageFile(document_, *this, open.Name, open.Name);
    }
    deleteIfExists(AppFolders().ProgramDataFolder + QStringLiteral("範囲指定.bmp"));
    activateWindow();
    FocusPage();
}

void TForm1::WMDropFiles(const QStringList& fileNames) {
    if (!::StartupDone || PrintRunning || ResizeMode || EditDataBusy)
        return;
    ::OpenDroppedFiles(document_, *this, fileNames);
    activateWindow();
}

void TForm1::WMUser() { OpenSentFile(ReadIniString(SettingsSection, QStringLiteral("SendFile"), QString())); }

void TForm1::OpenSentFile(const QString& name) {
    if (HandoverBlocked()) {
        qCInfo(lcHandover) << "ignored: sendfile";
        return;
    }
    qCInfo(lcHandover).noquote() << "sendfile:" << name;
    if (name.isEmpty())
        return;
    ::OpenImageFile(document_, *this, name, name);
}

namespace {
QStringList localFiles(const QMimeData* mime) {
    QStringList files;
    if (mime && mime->hasUrls())
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                files.append(url.toLocalFile());
    return files;
}
} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    WMDropFiles(files);
}

// ---------------------------------------------------------------------------------------
// Menus and controls

QAction* TForm1::MenuItem(std::string_view name) const {
    const QString n = qName(name);
    if (auto* menu = findChild<QMenu*>(n))
        return menu->menuAction();
    return findChild<QAction*>(n);
}

QWidget* TForm1::Control(std::string_view name) const {
    const QString n = qName(name);
    QWidget* w = findChild<QWidget*>(n);
    return qobject_cast<QMenu*>(w) ? nullptr : w;
}

bool TForm1::SetItemVisible(std::string_view name, bool visible) {
    if (QAction* a = MenuItem(name))
        a->setVisible(visible);
    else if (QWidget* w = Control(name))
        w->setVisible(visible);
    else
        return false;
    return true;
}

bool TForm1::SetItemEnabled(std::string_view name, bool enabled) {
    if (QAction* a = MenuItem(name))
        a->setEnabled(enabled);
    else if (QWidget* w = Control(name))
        w->setEnabled(enabled);
    else
        return false;
    return true;
}

bool TForm1::ItemVisible(std::string_view name) const {
    if (QAction* a = MenuItem(name))
        return a->isVisible();
    QWidget* w = Control(name);
    return w && !w->isHidden();
}

bool TForm1::ItemEnabled(std::string_view name) const {
    if (QAction* a = MenuItem(name))
        return a->isEnabled();
    QWidget* w = Control(name);
    return w && w->isEnabled();
}

void TForm1::SetEditModeMenus(int mode) {
    const TEditModePlan plan = PlanEditModeMenus(mode, WorkingElementFacts());
    for (const TMenuChange& change : plan.Changes) {
        if (change.Property == TMenuProperty::Visible)
            SetItemVisible(change.Item, change.Value);
        else
            SetItemEnabled(change.Item, change.Value);
    }
    if (plan.BackBtnGlyph == "TINCLCHANGE")
        ui->BackBtn->setIcon(ToolIcon(QStringLiteral("edit-background")));
    else if (plan.BackBtnGlyph == "TINMOVEUP")
        ui->BackBtn->setIcon(ToolIcon(QStringLiteral("move-up")));
}

std::function<void()> TForm1::UnlessEditDataBusy(void (TForm1::*handler)()) {
    return [this, handler] {
        if (!EditDataBusy)
            (this->*handler)();
    };
}

void TForm1::EnableMainControls(bool enabled) {
    for (std::string_view name : {"File1", "Edit1", "I1", "O1", "ComboBox2", "ComboBox3", "SpeedButton3",
                                  "SpeedButton4", "SpeedButton5"})
        SetItemEnabled(name, enabled);
    const TLayerKind kind = document_.Layers[0].LayerType;
    SetEditModeMenus(kind == lkText ? EditModeText : kind == lkFigure ? EditModeFigure : EditModeImage);
    if (kind == lkImage) {
        ui->ComboBox1->setEnabled(enabled);
        if (!WorkingElementFacts().TransparentSource) {
            ui->SpeedButton1->setEnabled(enabled);
            ui->SpeedButton2->setEnabled(enabled);
        }
    }
}

void TForm1::ShowLayerToolbar(bool show) {
    const TLayerKind kind = document_.Layers[0].LayerType;
    const bool text = kind == lkText;
    if (!show || AppOptions().ShowToolChip == 0 || BringingUpLayers || (kind != lkText && kind != lkFigure)) {
        ui->Panel3->hide();
        return;
    }
    auto place = [](QWidget* w, int left) { w->move(left, w->y()); };
    if (text) {
        for (QWidget* w : {static_cast<QWidget*>(ui->FontBtn), static_cast<QWidget*>(ui->LeftBtn),
                           static_cast<QWidget*>(ui->CenterBtn), static_cast<QWidget*>(ui->RightBtn),
                           static_cast<QWidget*>(ui->TateBtn), static_cast<QWidget*>(ui->BackBtn)})
            w->show();
        ui->ZukeiBtn->hide();
        place(ui->FontBtn, 20);
        place(ui->LeftBtn, 40);
        place(ui->CenterBtn, 60);
        place(ui->RightBtn, 80);
        place(ui->TateBtn, 100);
        place(ui->BackBtn, 120);
        place(ui->CopyBtn, 143);
        place(ui->NewBtn, 163);
        place(ui->DelBtn, 183);
        ui->MoveBtn2->setToolTip(QStringLiteral("移動"));
        ui->NewBtn->setToolTip(QStringLiteral("新規文字レイヤー作成"));
        ui->BackBtn->setToolTip(QStringLiteral("編集背景色の変更"));
        const Qt::Alignment a = ui->RichEdit1->alignment();
        if (a & Qt::AlignHCenter)
            ui->CenterBtn->setChecked(true);
        else if (a & Qt::AlignRight)
            ui->RightBtn->setChecked(true);
        else
            ui->LeftBtn->setChecked(true);
        if (document_.Layers[0].Text.Vertical == 1)
            ui->TateBtn->setChecked(true);
        ui->BackBtn->setEnabled(true);
    } else {
        for (QWidget* w : {static_cast<QWidget*>(ui->FontBtn), static_cast<QWidget*>(ui->LeftBtn),
                           static_cast<QWidget*>(ui->CenterBtn), static_cast<QWidget*>(ui->RightBtn),
                           static_cast<QWidget*>(ui->TateBtn)})
            w->hide();
        ui->BackBtn->show();
        ui->ZukeiBtn->show();
        place(ui->ZukeiBtn, 20);
        place(ui->BackBtn, 40);
        place(ui->CopyBtn, 63);
        place(ui->NewBtn, 83);
        place(ui->DelBtn, 103);
        ui->MoveBtn2->setToolTip(QStringLiteral("拡大縮小"));
        ui->NewBtn->setToolTip(QStringLiteral("新規図形レイヤー作成"));
        ui->BackBtn->setToolTip(QStringLiteral("隠れたレイヤーを上に移動"));
        ui->BackBtn->setEnabled(ui->D3->isEnabled());
    }
    const QSize bar(ui->DelBtn->x() + ui->DelBtn->width(), ui->Panel3->height());
    ui->Panel3->resize(bar);
    const QRect anchor = text ? ui->RichEdit1->geometry() : ui->Image1->geometry();
    ui->Panel3->move(LayerToolbarPosition(anchor, bar, ui->PaintBox1->size()));
    ui->Panel3->show();
    ui->Panel3->raise();
}

void TForm1::SetDocumentCaption(const QString& name) {
    setWindowTitle(DocumentCaptionText(name, document_.EditDataFileName, AppOptions().PutTitleKwdName == 1, BringingUpLayers,
                                       ReducedModeSuffix));
}

void TForm1::ShowProgressCaption(const QString& text) { setWindowTitle(text); }

void TForm1::BringMainWindowToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm1::SetTextAlignment(TRichEdit* editor, int alignment) {
    editor->hide();
    document_.Layers[0].Text.Vertical = 0;
    SetRichEditOptions(document_.HorizontalEditOptions);
    editor->setAlignment(alignment == 1 ? Qt::AlignRight : alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    editor->SetCaretPosition(0);
    editor->show();
}

// ---------------------------------------------------------------------------------------
// The delete-all command

void TForm1::D1Click() {
    TDeleteAllSettings settings;
    settings.CgScale = AppOptions().CgScale;
    settings.CgDefaultSize = AppOptions().CgDefaultSize;
    settings.Folders = &AppFolders();
    DeleteAll(document_, *this, settings);
}

TEditModeFacts TForm1::WorkingElementFacts() const {
    const TLayer& working = document_.Layers[0];
    TEditModeFacts facts;
    facts.DocumentLoaded = document_.DocumentLoaded == 1;
    facts.TransparentSource = HasTransparentSource(working);
    for (int n = 1; n <= LastLayer && !facts.ImageLayerExists; ++n)
        facts.ImageLayerExists = document_.Layers[n].Existence == 1 && document_.Layers[n].LayerType == lkImage;
    facts.FileName0 = working.FileName;
    facts.FileName0Exists = !working.FileName.isEmpty() && FileExists(working.FileName);
    facts.EditDataFileName = document_.EditDataFileName;
    facts.EditDataReloadable = document_.EditDataVersion > 1 && FileExists(document_.EditDataFileName);
    return facts;
}

void TForm1::MoveImage1(int left, int top) { ui->Image1->move(left, top); }
void TForm1::ResizeImage1(int width, int height) { ui->Image1->resize(width, height); }
void TForm1::SetImage1Visible(bool visible) { ui->Image1->setVisible(visible); }

void TForm1::SetRichEditOptions(std::uint32_t options) {
    // EM_SETOPTIONS shows the box again in its new writing direction.
    ui->RichEdit1->hide();
    ui->RichEdit1->SetOptions(options);
    ui->RichEdit1->show();
}

void TForm1::ParkRichEdit() {
    ui->RichEdit1->hide();
    ui->RichEdit1->move(ui->RichEdit1->x(), -9999);
    SetEditBackColor(0);
}

void TForm1::RefillSizeCombo(std::int32_t cgScale, const QString& defaultSize) {
    ui->N29->setChecked(cgScale == 0);
    ui->DPID1->setChecked(cgScale == 1);
    FillSizeCombo(ui->ComboBox1, cgScale);
    ::InsertSizeText(ui->ComboBox1, defaultSize);
    SelectComboText(ui->ComboBox1, defaultSize);
}

void TForm1::SelectSizeText(const QString& text) { SelectComboText(ui->ComboBox1, text); }

void TForm1::SelectFirstPosition() {
    const QSignalBlocker blocker(ui->ComboBox2);
    if (ui->ComboBox2->count() > 0)
        ui->ComboBox2->setCurrentIndex(0);
}

void TForm1::FillSizeCombo(QComboBox* combo, std::int32_t units) {
    const TSizeUnits unit = units == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent;
    {
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(SizeListItems(unit));
    }
    for (int n = 1; n <= LastLayer; ++n) {
        TLayer& layer = document_.Layers[n];
        if (layer.Existence != 1 || layer.LayerType != lkImage)
            continue;
        layer.ImgSize = ConvertSizeText(layer.ImgSize, unit);
        ::InsertSizeText(combo, layer.ImgSize);
    }
    if (document_.Layers[0].LayerType == lkImage)
        UpdateSizeCombo();
}

void TForm1::RenderWorkingElement() { ::RenderWorkingElement(); }
void TForm1::RecomposePage() { ::RecomposePage(); }
bool TForm1::StartupDone() const { return ::StartupDone; }

void TForm1::ClearStatusPanels() {
    for (QLabel* panel : statusPanels_)
        panel->clear();
}

void TForm1::HideUndoMenuItems() {
    // A hidden item keeps no caption and no tick of a history that is gone.
    for (QAction* item : undoItems_) {
        item->setVisible(false);
        item->setText(QString());
        item->setChecked(false);
    }
}

void TForm1::DisableMenuItems(const QStringList& names) {
    for (const QString& name : names)
        SetItemEnabled(name.toStdString(), false);
}

void TForm1::ShowProgramTitle() { setWindowTitle(ProgramTitle + ReducedModeSuffix); }

void TForm1::FocusPage() { ui->BitBtn2->setFocus(); }

// ---------------------------------------------------------------------------------------

void ShowError(const QString& message) {
    if (Form1)
        Form1->BringMainWindowToFront();
    QMessageBox box(QMessageBox::Critical, ProgramTitle, MessageText(message), QMessageBox::Ok, Form1);
    box.exec();
}

bool OpenWithDesktop(const QString& fileName, const QString& shownName) {
    const QString message = shownName + QStringLiteral("は開けません。");
    // The opener ends with a failure when the desktop has no program for the type: said
    // once it has, while the window goes on meanwhile.
    if (StartDesktopOpener(fileName, Form1, [message] { ShowError(message); }))
        return true;
    // A session without the opener may still have a handler of its own (a browser named
    // by the session, say).
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return true;
    ShowError(message);
    return false;
}

void InsertSizeText(QComboBox* combo, const QString& text) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    const qsizetype before = items.size();
    const int index = InsertSizeText(items, text);
    if (items.size() > before && index >= 0) {
        const QSignalBlocker blocker(combo);
        combo->insertItem(index, text);
    }
}

bool SelectComboText(QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
