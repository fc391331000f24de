#pragma once
// The conversion run behind "Start Converting": the listed images become Flash movies,
// many to one (one animated movie) or one to one (a movie per image).

#include "ToolRunner.h"
#include "filelist/FileListModel.h"
#include "platform/Desktop.h"
#include "platform/ErrorTrap.h"
#include "platform/MovieOptions.h"

#include <QString>
#include <optional>

namespace vm {

// What the run reads from the options panel, at the moments it needs them, and the bar it
// drives. The main window implements it over its controls.
class ConversionControls : public ProgressBarControl {
public:
    virtual bool manyToOne() const = 0;        // one animated movie of every row
    virtual bool oneToOne() const = 0;         // a movie per row
    virtual bool saveToFolder() const = 0;     // movies go to outputFolder()
    virtual bool saveBesideSource() const = 0; // each movie beside its image
    virtual QString delayText() const = 0;     // seconds per image, as typed
    virtual QString outputFolder() const = 0;  // as typed
    // The movie's options as stored; the plain movie's where nothing else is given.
    virtual MovieOptions movieOptions() const { return {}; }
};

// Why the process cannot write in the folder, in plain words; no value when it can.
std::optional<QString> FolderWriteProblem(const QString& folder);

// The button of the result box the user left it with. After a successful run the box offers
// "Open Folder" beside OK, and many to one also "Play Movie" when the run may offer it.
enum class ResultChoice { Ok, PlayMovie, OpenFolder };

struct ConversionResult {
    ResultChoice choice = ResultChoice::Ok;
    QString movie; // the movie a successful many-to-one run made
};

// Runs a conversion of every row under the given trap. busy guards against a second run
// while one is waiting: a call that finds it set returns at once. "Open Folder" is carried
// out by the run (the movies shown in their folder); "Play Movie" is left to the caller.
ConversionResult RunConversion(Desktop& desktop, ErrorTrap& trap, const FileListModel& list,
                               ConversionControls& controls, bool& busy, bool offerPlay = false);

} // namespace vm
