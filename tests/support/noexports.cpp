// A library that loads but offers none of the support library's exports.
extern "C" int NotTheExportYouAreLookingFor() { return 7; }
