// A port whose miniport answers GetRevision, and GetAdapterState only with the snapshot it
// is given, and mailbox commands only with the answers it is given; every other request is
// refused (a driver that cannot give its state, or an adapter the driver of this system
// does not drive).
#pragma once
#include <map>
#include <optional>

#include "adapterutil/adapter_access.h"
#include "platform/scsi/scsi_device.h"

namespace kxtest {

class PartialPort : public platform::ScsiPortBackend {
public:
    // Mailbox answers by command code.
    using Answers = std::map<std::uint8_t, qnutil::Mailbox>;
    explicit PartialPort(std::optional<qnutil::Snapshot> snapshot, Answers answers = {})
        : snapshot_(snapshot), answers_(std::move(answers)) {}
    platform::ScsiOpenResult open(int port, const std::optional<platform::ScsiUnit>& unit) override {
        if (unit) return {nullptr, 2};
        return {std::make_unique<Device>(port, snapshot_, answers_), 0};
    }

private:
    class Device : public platform::ScsiDevice {
    public:
        Device(int port, std::optional<qnutil::Snapshot> s, Answers a)
            : ScsiDevice(port, std::nullopt), snapshot_(s), answers_(std::move(a)) {}
        platform::ScsiPortInquiry inquiryData() override { return {}; }
        int miniportControl(std::vector<std::uint8_t>& b, int) override {
            if (b.size() < qnutil::kRequestBytes) return 1;
            const std::uint32_t code = qnutil::wordAt(b.data(), 16);
            if (code == qnutil::kGetRevision) return 0;
            if (code == qnutil::kGetAdapterState && snapshot_) {
                std::copy(snapshot_->begin(), snapshot_->end(), b.begin() + qnutil::kRequestHeaderBytes);
                return 0;
            }
            if (code == qnutil::kIssueMailbox) {
                auto it = answers_.find(b[qnutil::kRequestHeaderBytes + 1]);
                if (it == answers_.end()) return 1;
                std::copy(it->second.begin(), it->second.end(), b.begin() + qnutil::kRequestHeaderBytes);
                return 0;
            }
            return 1;
        }

    protected:
        platform::ScsiResult run(const platform::ScsiUnit&, const platform::ScsiRequest&) override { return {}; }

    private:
        std::optional<qnutil::Snapshot> snapshot_;
        Answers answers_;
    };
    std::optional<qnutil::Snapshot> snapshot_;
    Answers answers_;
};

}  // namespace kxtest
