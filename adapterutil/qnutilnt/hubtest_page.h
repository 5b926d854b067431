// The pages of the diagnostic switch: "Hub Test", which repeats the miniport's echo test in
// passes on a worker thread, and "Debug", which shows the host interface registers.
//
// Pausing is cooperative: the worker waits while paused at the start of each pass and
// between the echo requests of a pass; Stop and the page's destruction wake it. The worker
// changes the page's controls by handing the work to the user-interface thread, which keeps
// pumping while the page waits for the worker at its destruction.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "adapterutil/adapter_access.h"
#include "adapterutil/qnutilnt/qnutilnt_view.h"

namespace qnutilnt {

class CHubTestPage : public CQnutilntPage {
public:
    CHubTestPage(CQnutilntView& view, int adapter);
    ~CHubTestPage() override;

    bool running() const { return running_; }
    bool paused() const { return paused_; }
    int passCount() const { return passes_; }
    std::uint32_t echoCount() const;
    void setEchoCount(std::uint32_t n);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;

private:
    void FillSettings();
    void OnStart();
    void OnStop();
    void OnPause();
    void OnSettings();
    void Worker(int adapter, int passes);
    // Waits while paused; false when a stop is asked for.
    bool WaitWhilePaused();
    void Resume();
    void TestEnded();

    std::array<std::uint8_t, qnutil::kEchoRecordBytes> record_{};
    int passes_ = 100;
    int compare_ = 0;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool paused_ = false;
};

class CDebugPage : public CQnutilntPage {
public:
    CDebugPage(CQnutilntView& view, int adapter);

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;

private:
    void Fill();
    void OnMode(int id);
};

}  // namespace qnutilnt
