// The target of a job is written under a temporary name in its own folder and
// renamed into place when the job ends, so that a failed or killed job never
// leaves a partial file under the target's name and an earlier target survives.
#pragma once

#include <string>

namespace meshwright {

class StagedTarget {
public:
    // Creates the temporary file. Where the folder takes no new file but the
    // target itself can be written, the job writes the target in place.
    explicit StagedTarget(const std::string& target);
    ~StagedTarget();  // removes the temporary file unless it was committed
    StagedTarget(const StagedTarget&) = delete;
    StagedTarget& operator=(const StagedTarget&) = delete;

    // Where the engine writes.
    const std::string& Path() const { return m_staged ? m_temp : m_target; }
    bool Staged() const { return m_staged; }
    bool TargetExisted() const { return m_existed; }

    // Asks the system to start writing what the job has written so far to
    // the disk, without waiting: the flush before the rename then has little
    // left to wait for.
    void StartWriteback();

    // Moves the written file over the target; false with the reason in error.
    bool Commit(std::string& error);
    // Drops the written file; the target keeps what it had.
    void Discard();

private:
    std::string m_target;  // the name the file ends under (a link's end, when the target is a link)
    std::string m_temp;
    bool m_staged = false;
    bool m_existed = false;
    unsigned m_mode = 0;
    int m_fd = -1;  // the temporary file, open for the writeback requests
};

}  // namespace meshwright
