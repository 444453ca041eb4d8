#pragma once

namespace tallyglass {

class TCatForm;
class TMainForm;

// Built into a copy of the program for the start-up benchmark only: reports on stdout when the
// main window is on screen ("shown"), optionally opens the category browser's engine and
// reports how long that took ("browser <ms>"), then ends the program.
void startupProbe(TMainForm &mainForm, TCatForm &catForm);

} // namespace tallyglass
