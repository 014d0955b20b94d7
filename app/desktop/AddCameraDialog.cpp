#include "app/desktop/AddCameraDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "sources/CameraUrl.h"

namespace ocv {
namespace {

// The device types in "Device Type" order, as --add-camera lists them.
constexpr const char* kTypeNames[] = {
    "1 local capture device",
    "2 network stream (rtsp://, http(s)://, file:// ...)",
    "3 another instance of this program",
    "4 Panasonic",
    "5 Axis",
    "6 Vivotek",
    "7 MegaChips-family camera",
    "8 a Motion-JPEG URL used as given",
};

}  // namespace

CAddCameraDialog::CAddCameraDialog(const CameraChoice& initial, QWidget* parent)
    : QDialog(parent),
      type_(new QComboBox(this)),
      address_(new QLineEdit(this)),
      name_(new QLineEdit(this)),
      refusal_(new QLabel(this)) {
    setWindowTitle("Add camera");
    for (const char* t : kTypeNames) type_->addItem(QString::fromUtf8(t));
    address_->setMinimumWidth(360);
    address_->setPlaceholderText("http://user:password@192.168.1.20/");
    refusal_->setWordWrap(true);
    refusal_->setStyleSheet("color: #b00000");
    refusal_->hide();
    auto* form = new QFormLayout;
    form->addRow("Camera type", type_);
    form->addRow("URL / device name", address_);
    form->addRow("Name", name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddCameraDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addWidget(buttons);
    SetChoice(initial);
}

void CAddCameraDialog::SetChoice(const CameraChoice& choice) {
    int index = choice.type >= 1 && choice.type <= 8 ? choice.type - 1 : 4;
    type_->setCurrentIndex(index);
    address_->setText(QString::fromStdString(choice.address));
    name_->setText(QString::fromStdString(choice.name));
}

CameraChoice CAddCameraDialog::Choice() const {
    CameraChoice c;
    c.type = type_->currentIndex() + 1;
    c.address = address_->text().trimmed().toStdString();
    c.name = name_->text().trimmed().toStdString();
    return c;
}

QString CAddCameraDialog::Refusal() const { return refusal_->isHidden() ? QString() : refusal_->text(); }

void CAddCameraDialog::accept() {
    CameraChoice c = Choice();
    std::string why;
    // The same check as --add-camera: an address the type cannot use would only fail later.
    if (!CheckCameraAddress(c.type, c.address, why)) {
        refusal_->setText(QString::fromStdString(why));
        refusal_->show();
        address_->setFocus();
        return;
    }
    refusal_->hide();
    QDialog::accept();
}

std::optional<CameraChoice> CAddCameraDialog::Ask(const CameraChoice& initial, const QString& title,
                                                  QWidget* parent) {
    CAddCameraDialog dlg(initial, parent);
    dlg.setWindowTitle(title);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.Choice();
}

}  // namespace ocv
