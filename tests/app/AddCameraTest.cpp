// --add-camera and --list-devices of the program: cameras of every address kind are added to
// ocv.xml, addresses a camera type cannot use are refused without touching it; --headless
// refuses to start without a camera or with a document it cannot read, over which nothing is
// added.
#include "Site.h"

using namespace ocv;
using namespace ocvtest;

namespace {

class AddCameraTest : public SiteTest {
protected:
    // The first row adds a camera, so ocv.xml is there from then on.
    std::vector<DeviceInfo> Cameras() {
        std::vector<DeviceInfo> out;
        for (const CameraConfig& c : Load().cameras) out.push_back(c.param.deviceInfo);
        return out;
    }
};

TEST_F(AddCameraTest, AddsWhatTheTypeCanUseAndRefusesTheRest) {
    // `says` is in standard output when added, in standard error when refused.
    struct Row {
        const char *type, *address;
        int exitCode;
        const char* says;
    };
    // One of each kind of output; the reasons of the address check are pinned by the connection
    // wizard's test, which shares the check.
    const Row rows[] = {
        {"1", "USB Camera", 0, "(device type 1, USB Camera)"},
        {"1", "", 0, "the first capture device"},
        {"2", "rtsp://127.0.0.1:8554/live?rtsp_transport=udp", 0, "(device type 2, rtsp://"},
        {"2", "rtsp://admin:s3cret@127.0.0.1/live", 0, "rtsp://admin:***@127.0.0.1/live"},
        {"8", "http://127.0.0.1:8080/stream.mjpg?res=hi", 0, "(device type 8, "},
        {"2", "ftp://127.0.0.1/x.mp4", 1, "a network stream cannot be opened with ftp://"},
        {"8", "rtsp://127.0.0.1/live", 1, "reached with http:// or https://, not rtsp://"},
        {"1", "USB\tCamera", 1, "no control characters"},
        {"9", "http://127.0.0.1/", 64, "the device type is a number from 1 to 8"},
    };
    std::string out, err;
    EXPECT_EQ(Run({"--headless"}, &out, &err), 2);
    EXPECT_NE(err.find("no camera is configured"), std::string::npos) << err;
    size_t added = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.address);
        int rc = Run({"--add-camera", row.type, row.address}, &out, &err);
        EXPECT_EQ(rc, row.exitCode) << out << err;
        EXPECT_NE((row.exitCode == 0 ? out : err).find(row.says), std::string::npos)
            << out << err;
        EXPECT_EQ(out.find("s3cret"), std::string::npos) << "no password is printed";
        if (row.exitCode == 0) ++added;
        std::vector<DeviceInfo> cams = Cameras();
        ASSERT_EQ(cams.size(), added) << "a refusal leaves ocv.xml as it was";
        if (row.exitCode == 0) {
            EXPECT_EQ(cams.back().deviceType, std::stoi(row.type));
            EXPECT_EQ(cams.back().deviceName, row.address) << "stored as given";
        }
    }
    // --list-devices prints what the capture layer describes (its text is pinned there).
    EXPECT_EQ(Run({"--list-devices"}, &out, &err), 0) << err;
    EXPECT_TRUE(out == "No capture device found.\n" || out.rfind("/dev/video", 0) == 0) << out;
    const std::string broken = "<OcvML><SystemInfo><Log><meta name=\"Debug Mode\" value=";
    std::ofstream(File("ocv.xml")) << broken;
    EXPECT_EQ(Run({"--headless"}, &out, &err), 1);
    EXPECT_NE((out + err).find("XML Perse Failed!"), std::string::npos) << out << err;
    EXPECT_NE(Run({"--add-camera", "5", "http://x/"}), 0) << "nothing is added over it";
    EXPECT_EQ(Process::Read(File("ocv.xml")), broken);
}

}  // namespace
