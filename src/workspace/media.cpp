/*
 * Supplies the default way to keep a captured frame: a full copy of its picture, given back only
 * to a target of the same width and height.
 */
#include "workspace/media.h"

namespace {

// The picture itself, for a source that has nothing smaller.
class KeptPicture final : public KeptFrame {
 public:
  explicit KeptPicture(const ImageBuffer& picture) : picture_(picture) {}
  size_t Bytes() const override { return picture_.size(); }
  bool ToPicture(ImageBuffer& target) override {
    if (target.m_nWidth != picture_.m_nWidth || target.m_nHeight != picture_.m_nHeight) return false;
    target.bytes = picture_.bytes;
    return true;
  }

 private:
  ImageBuffer picture_;
};

}  // namespace

std::unique_ptr<KeptFrame> MediaSource::KeepFrame(const ImageBuffer& captured) {
  // Nothing captured gives null, so a caller tests the result.
  if (captured.bytes.empty()) return nullptr;
  return std::make_unique<KeptPicture>(captured);
}
