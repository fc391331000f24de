#pragma once
// The conversion run behind "Start Converting": the listed images become Flash movies,
// many to one (one animated movie) or one to one (a movie per image).

#include "ToolRunner.h"
#include "filelist/FileListModel.h"
#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"

#include <QString>
#include <optional>

namespace vm {

// What the run reads from the options panel, at the moments it needs them, and the bar it
// drives. The main window implements it over its controls.
class ConversionControls : public ProgressBarControl {
public:
    virtual bool Option1Selected() const = 0; // many to one
    virtual bool Option2Selected() const = 0; // one to one
    virtual bool Option3Selected() const = 0; // save to the folder in Text2
    virtual bool Option4Selected() const = 0; // save beside each source
    virtual QString Text1Text() const = 0;    // delay in seconds
    virtual QString Text2Text() const = 0;    // output folder
};

// The delay typed by the user, read by the user's locale rules; no value when the text is
// not a finite number.
std::optional<double> ReadDelay(const QString& text);

// Runs a conversion of every row under the given trap. busy guards against a second run
// while one is waiting: a call that finds it set returns at once.
void RunConversion(Desktop& desktop, ErrorTrap& trap, const FileListModel& list,
                   ConversionControls& controls, bool& busy);

} // namespace vm
