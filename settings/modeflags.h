#pragma once
// The program-wide mode flags. The main window's input handlers test them before they
// act and do nothing while one that concerns them is set. All live on the
// user-interface thread.

// A print job is running (the print runner).
inline bool PrintRunning = false;
// The working element is being resized with the handles or the wheel.
inline bool ResizeMode = false;
// The page shows the combined preview.
inline bool CombinedPreviewMode = false;
// The combined preview was just left by a double-click on the page: the click that
// follows it does nothing.
inline bool IgnoreNextPageClick = false;
// Several files are being opened one after the other.
inline bool OpeningSeveral = false;
// Hidden layers are being brought up.
inline bool BringingUpLayers = false;
// The wizard command is running.
inline bool WizardRunning = false;
// An edit-data file is being saved or loaded. Both let pending messages run to show
// their progress, and every command, drop and hand-over that would change the page or
// its file under them waits until they are done.
inline bool EditDataBusy = false;

// Set at the end of the main window's creation; handlers that test it do nothing before.
inline bool StartupDone = false;
// The page bitmaps are set up and the preview may be fitted.
inline bool PageReady = false;
// Setting the page picture up failed at start-up; the window closes at once.
inline bool PageSetupFailed = false;
// PreviewOn was 0 at start-up: the preview window starts hidden.
inline bool PreviewOffAtStart = false;
