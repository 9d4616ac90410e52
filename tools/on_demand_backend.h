// A CPU back-end that rasterises only the frames a picture is asked of. The other frames
// still clear, make textures and present, so the frame that is drawn sees exactly the
// state it would have seen had every frame been drawn.
#pragma once

#include <memory>
#include <utility>

#include "gfx/backend.h"

class OnDemandBackend final : public gfx::RenderBackend {
 public:
  explicit OnDemandBackend(std::unique_ptr<gfx::RenderBackend> cpu) : cpu_(std::move(cpu)) {}

  // Whether the sprites of the frames from now on are rasterised.
  void SetDrawing(bool drawing) { drawing_ = drawing; }

  const char* Name() const override { return cpu_->Name(); }
  std::uint32_t ContextGeneration() const override { return cpu_->ContextGeneration(); }
  bool MakeTexture(gfx::Image& image) override { return cpu_->MakeTexture(image); }
  void SetViewport(const gfx::PixelViewport& viewport) override { cpu_->SetViewport(viewport); }
  // A clear after skipped frames has nothing to undo: only drawn tiles are cleared.
  void Clear(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override { cpu_->Clear(red, green, blue); }
  void DrawSprite(const gfx::Image& image, const gfx::SpriteQuad& quad, gfx::BlendMode blend) override {
    if (drawing_) cpu_->DrawSprite(image, quad, blend);
  }
  void Present() override { cpu_->Present(); }
  bool ReadPixels(std::vector<std::uint8_t>& rgb, int& width, int& height) override {
    return cpu_->ReadPixels(rgb, width, height);
  }

 private:
  std::unique_ptr<gfx::RenderBackend> cpu_;
  bool drawing_ = true;
};
