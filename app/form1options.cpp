// The options dialog: what it shows, what an OK writes, and the page redrawn afterwards.

#include "form1.h"

#include "app/formop.h"
#include "app/optionrules.h"
#include "app/pageview.h"
#include "app/previewwindow.h"
#include "settings/appfolders.h"
#include "settings/appoptions.h"
#include "ui_mainwindow.h"

#include <QScopeGuard>
#include <QSignalBlocker>

namespace {

// Copies the combo's item texts in list order. An empty combo gives an empty list.
QStringList itemsOf(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

void TForm1::ConnectOptionsCommands() {
    connect(ui->O5, &QAction::triggered, this, &TForm1::O5Click);
}

void TForm1::O5Click() {
    TAppOptions& options = AppOptions();
    const QString shownPaper = ui->ComboBox3->currentText();
    IniFile settings(AppFolders().SettingsFileName);
    // A CgScale of exactly 1 shows sizes as Dpi. Any other value, 0 included, shows them as
    // Percent.
    const TSizeUnits units = options.CgScale == 1 ? TSizeUnits::Dpi : TSizeUnits::Percent;
    auto form =
        std::make_unique<TFormOp>(ReadOptionValues(options, settings, itemsOf(ui->ComboBox3)),
                                  itemsOf(ui->ComboBox1), shownPaper, units, this);
    // Kept outside the accepted branch so the recomposition below runs only after the dialog has
    // been destroyed at form.reset(), and on a cancel it stays false.
    bool smoothZoomChanged = false;
    if (form->exec() == QDialog::Accepted) {
        const TOptionValues values = form->Values();
        const TOptionsApplied applied = WriteOptionValues(values, options, settings, shownPaper);
        // Only a change that needs a new background rebuilds it, and the page is recomposed over
        // it at once.
        if (applied.RebuildBackground) {
            ::BuildPageBackground();
            ::RecomposePage();
        }
        {
            // While blocked, clearing and refilling the paper combo emits no change signals for
            // its empty or intermediate states. The selection below is made after the blocker has
            // gone.
            const QSignalBlocker blocker(ui->ComboBox3);
            ui->ComboBox3->clear();
            ui->ComboBox3->addItems(values.Papers);
        }
        SelectComboText(ui->ComboBox3, applied.SelectPaper);
        ui->BitBtn4->setFocus();
        smoothZoomChanged = applied.SmoothZoomChanged;
    }
    form.reset();
    if (smoothZoomChanged) {
        // Set around this one recomposition only, whatever becomes of it.
        page_.ReloadSourcesOnRecompose = true;
        // The guard clears the flag when the scope ends, even if the recomposition throws, so
        // later recompositions do not reload sources.
        const auto reloadOnce = qScopeGuard([this] { page_.ReloadSourcesOnRecompose = false; });
        ::RecomposePage();
        ::RenderWorkingElement();
        FitPreviewToWindow();
    }
    ::UpdateHiddenLayerMenus();
    ShowLayerToolbar(true);
}
