#pragma once
// The movie file that appears only when it is complete (temporary file in the same folder, fsync,
// rename), and the signal handling that removes a named temporary file when the program is ended.

#include <string>
#include <sys/types.h>

namespace j2s {

// The movie file. Until Commit() the bytes go to an unnamed file in the output's folder
// (O_TMPFILE; where the file system lacks it, a hidden file with a short name that the destructor
// and SIGINT/SIGTERM/SIGHUP remove). Commit() gives it the output's name. A symbolic link at the
// output name is replaced, never followed.
class OutputFile {
public:
    explicit OutputFile(const std::string& path); // throws Failure
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    int Fd() const { return fd_; }
    // Whether Restart() can be used: the movie goes to a file (not a device written in place).
    bool CanRestart() const { return !direct_; }
    // Starts a new file in place of the one written so far and hands that one over, open for
    // reading (the caller closes it; it has no name, so nothing is left behind). Throws Failure.
    int Restart();
    void Sync();   // everything on disk (fsync); throws Failure
    void Commit(); // Sync() if not done, then the file takes its name; throws Failure

private:
    // "PATH: cannot create the file: WHY".
    std::string CannotCreate(const std::string& why) const;
    void OpenDevice();
    // The output's folder (dir_) and its name there (base_). Throws Failure.
    void OpenFolder();
    // The file the movie is written to until Commit(). Throws Failure.
    void OpenTemporary(mode_t mode);
    int CreateNamedTemp();
    // Gives the unnamed file `name` in the folder; false when that name is taken. Throws Failure.
    bool LinkAs(const std::string& name);
    // Gives the unnamed file a free temporary name (temp_). Throws Failure.
    void LinkAsTemporary();
    void Finish();

    std::string path_; // as given
    std::string base_; // its last part
    int dir_ = -1;     // the folder it goes into
    std::string temp_; // a named temporary file's name in that folder
    mode_t mode_ = 0;  // the movie file's permissions
    int fd_ = -1;
    bool unnamed_ = false; // O_TMPFILE
    bool direct_ = false;  // a device such as /dev/null: written in place
    bool committed_ = false;
    bool synced_ = false;
};

} // namespace j2s
