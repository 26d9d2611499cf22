#pragma once
// The system locale Qt gives its own dialogs: the file dialogs write sizes and dates in
// it, not in the default locale the program sets. Qt reads it from the environment once,
// when it is first asked for; this makes that first reading Japanese, whatever the
// session's locale, and leaves the environment (which started programs inherit) and the
// C library's locale as the user set them.

// Call first thing in main, before any other thread runs and before QLocale is used.
void UseJapaneseSystemLocale();
