#include "ui/WizardText.h"

#include "ui/UiText.h"

namespace ocv {
namespace {

struct Pair {
    W id;
    const char* en;
    const char* ja;
};

// Window titles and page captions are the program's own and stay in English in both languages.
constexpr Pair kTexts[] = {
    {W::WizardTitle, "Connect Camera Wizard", "Connect Camera Wizard"},
    {W::SelectDeviceTitle, "choose connection type", "choose connection type"},
    {W::ChoiceLocal, "The camera connected to this PC", "このPCに接続されたカメラ"},
    {W::ChoiceNetwork, "The network camera installed on the network", "ネットワーク上に設置されたネットワークカメラ"},
    {W::ChoiceFile, "Connection information is read from a file.", "接続情報をファイルから読み込みます。"},
    {W::CameraName, "camera name", "カメラ名称"},
    {W::VideoCaptureTitle, "connection preference", "connection preference"},
    {W::ChooseCamera, "choose the camera", "カメラを選択してください"},
    {W::DeviceDetails, "details", "詳細"},
    {W::WmEncoderTitle, "WindowsMediaVideo settings", "WindowsMediaVideo settings"},
    {W::StreamUrl, "URL (rtsp://, http://, mms:// ...)", "URL (rtsp://, http://, mms:// ...)"},
    {W::NetDeviceTitle, "Network camera ", "Network camera "},
    {W::ChooseNetType, "choose camera connection type", "カメラの接続タイプを選択してください"},
    {W::FamilyPeer, "another Ocuvane", "別のOcuvane"},
    {W::FamilyPanasonic, "Panasonic network camera", "Panasonic ネットワークカメラ"},
    {W::FamilyAxis, "AXIS network camera", "AXIS ネットワークカメラ"},
    {W::FamilyVivotek, "Vivotek video server", "Vivotek ビデオサーバ"},
    {W::FamilyMegaChips, "Surfeel/TS-LCAM/EG-SIVA24", "Surfeel/TS-LCAM/EG-SIVA24"},
    {W::FamilyMjpegUrl, "Motion-JPEG URL of any camera", "任意のカメラのMotion-JPEG URL"},
    {W::FamilyStream, "network video stream (Windows Media, RTSP, HTTP)", "ネットワーク映像ストリーム (Windows Media, RTSP, HTTP)"},
    {W::FileFailed, "Can't load Device Information File!", "Can't load Device Information File!"},
    {W::SetupTitle, "setup", "setup"},
    {W::FileLoadTitle, "Connection information file", "Connection information file"},
    {W::FileName, "file name", "ファイル名"},
    {W::Browse, "browse...", "参照..."},
    {W::Url, "URL", "URL"},
    {W::UrlHint, "http://user:password@host:port/", "http://ユーザID:パスワード@ホスト:ポート/"},
    {W::Quality, "quality", "画質"},
    {W::Password, "password", "パスワード"},
    {W::ImageSize, "image size", "画像サイズ"},
    {W::Type, "type", "タイプ"},
    {W::Camera, "camera", "カメラ"},
    {W::Size, "size", "サイズ"},
    {W::FrameRate, "frame rate", "フレームレート"},
    {W::FormatTitle, "Format", "Format"},
    {W::DevicePageTitle, "Camera", "Camera"},
    {W::CameraSettingTitle, "Camera Setting", "Camera Setting"},
    {W::DeviceName, "device", "デバイス"},
    {W::ChangeCamera, "Change Camera", "Change Camera"},
    {W::Reconnect, "Reconnect", "Reconnect"},
    {W::FormatButton, "Format...", "Format..."},
    {W::CameraButton, "Camera...", "Camera..."},
    {W::SaveSetting, "Save Setting...", "Save Setting..."},
    {W::Close, "Close", "閉じる"},
    {W::BackButton, "< &Back", "< 戻る(&B)"},
    {W::NextButton, "&Next >", "次へ(&N) >"},
    {W::FinishButton, "&Finish", "完了(&F)"},
    {W::CancelButton, "Cancel", "キャンセル"},
};

}  // namespace

QString WizardText(W id) {
    const bool ja = CurrentUiLanguage() == UiLanguage::Japanese;
    for (const Pair& p : kTexts)
        if (p.id == id) return QString::fromUtf8(ja ? p.ja : p.en);
    return {};
}

QString FamilyInformation(int deviceType) {
    const bool ja = CurrentUiLanguage() == UiLanguage::Japanese;
    switch (deviceType) {
        case 3:
            return ja ? QString::fromUtf8("ﾈｯﾄﾜｰｸ上に設置された別の%1と接続します。").arg("Ocuvane")
                      : QString("Connects to another %1 on the network.").arg("Ocuvane");
        case 4:
            return QString::fromUtf8(ja ? "対応機種:\nPanasonic ネットワークカメラ (nphMotionJpeg)"
                                        : "Supported models:\nPanasonic network cameras (nphMotionJpeg)");
        case 5:
            return QString::fromUtf8(ja ? "対応機種:\nAXIS 2100/205\nAXIS 2120\nAXIS 2130/2130R RTZ\nAXIS 2400"
                                        : "Supported models:\nAXIS 2100/205\nAXIS 2120\nAXIS 2130/2130R RTZ\nAXIS 2400");
        case 6:
            return QString::fromUtf8(ja ? "対応機種:\nVS2401/2402\nVS2101" : "Supported models:\nVS2401/2402\nVS2101");
        case 7:
            return QString::fromUtf8(ja ? "対応機種:\nSurfeel\nTS-LCAM\nEG-SIVA24"
                                        : "Supported models:\nSurfeel\nTS-LCAM\nEG-SIVA24");
        case 2:
            return QString::fromUtf8(ja ? "WindowsMediaのストリームやRTSP/HTTPの映像ストリームのURLに接続します。"
                                        : "Connects to the URL of a Windows Media, RTSP or HTTP video stream.");
        case 8:
            return QString::fromUtf8(ja ? "Motion-JPEGを配信するカメラのURLをそのまま使います。"
                                        : "Uses the Motion-JPEG URL of a camera as given.");
        default: return {};
    }
}

}  // namespace ocv
