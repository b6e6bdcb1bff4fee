// Writes the viewer's two data files into a folder: Baseball.x, a sphere of radius 0.93 (the
// viewer's scale of 0.04 makes it a 37 mm ball) in the DirectX text format with normals,
// texture coordinates and one material naming its texture, and tiger.bmp, that texture: white
// leather with the two red seams of a baseball. Usage: make_viewer_resources OUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 0.93;
constexpr int kSlices = 16;  // around the y axis
constexpr int kStacks = 12;  // from pole to pole

// Numbers in the file never depend on the locale: printf's %f is used only in the C locale,
// which this program never leaves.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", std::abs(value) < 5e-7 ? 0.0 : value);
  return text;
}

std::string MeshFile() {
  struct Vertex {
    double x, y, z, u, v;
  };
  std::vector<Vertex> vertices;
  for (int stack = 0; stack <= kStacks; ++stack) {
    const double theta = kPi * stack / kStacks;  // 0 at the top
    for (int slice = 0; slice <= kSlices; ++slice) {
      const double phi = 2 * kPi * slice / kSlices;
      vertices.push_back({std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi),
                          double(slice) / kSlices, double(stack) / kStacks});
    }
  }
  std::vector<int> faces;
  auto index = [](int stack, int slice) { return stack * (kSlices + 1) + slice; };
  for (int stack = 0; stack < kStacks; ++stack)
    for (int slice = 0; slice < kSlices; ++slice) {
      const int a = index(stack, slice), b = index(stack, slice + 1);
      const int c = index(stack + 1, slice), d = index(stack + 1, slice + 1);
      // Clockwise seen from outside, the left-handed front face.
      if (stack != 0) faces.insert(faces.end(), {a, b, c});
      if (stack != kStacks - 1) faces.insert(faces.end(), {b, d, c});
    }
  const size_t faceCount = faces.size() / 3;
  auto list = [](size_t count, auto item) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += "  " + item(i) + (i + 1 < count ? ",\n" : ";\n");
    return text;
  };
  auto face = [&](size_t i) {
    return "3;" + std::to_string(faces[3 * i]) + "," + std::to_string(faces[3 * i + 1]) + "," +
           std::to_string(faces[3 * i + 2]) + ";";
  };
  std::string x = "xof 0303txt 0032\n\n// Zelvaro's ball: a sphere of radius 0.93 with one textured material.\n\n";
  x += "Mesh Baseball {\n  " + std::to_string(vertices.size()) + ";\n";
  x += list(vertices.size(), [&](size_t i) {
    const Vertex& v = vertices[i];
    return Number(kRadius * v.x) + ";" + Number(kRadius * v.y) + ";" + Number(kRadius * v.z) + ";";
  });
  x += "  " + std::to_string(faceCount) + ";\n" + list(faceCount, face);
  x += "\n  MeshMaterialList {\n    1;\n    " + std::to_string(faceCount) + ";\n";
  for (size_t i = 0; i < faceCount; ++i) x += i + 1 < faceCount ? "    0,\n" : "    0;\n";
  x += "    Material Leather {\n      1.000000;1.000000;1.000000;1.000000;;\n      8.000000;\n"
       "      0.200000;0.200000;0.200000;;\n      0.000000;0.000000;0.000000;;\n"
       "      TextureFilename {\n        \"tiger.bmp\";\n      }\n    }\n  }\n";
  x += "\n  MeshNormals {\n    " + std::to_string(vertices.size()) + ";\n";
  x += list(vertices.size(), [&](size_t i) {
    const Vertex& v = vertices[i];
    return Number(v.x) + ";" + Number(v.y) + ";" + Number(v.z) + ";";
  });
  x += "    " + std::to_string(faceCount) + ";\n" + list(faceCount, face) + "  }\n";
  x += "\n  MeshTextureCoords {\n    " + std::to_string(vertices.size()) + ";\n";
  x += list(vertices.size(), [&](size_t i) { return Number(vertices[i].u) + ";" + Number(vertices[i].v) + ";"; });
  x += "  }\n}\n";
  return x;
}

// The texture: u around the ball, v from the top pole, as the mesh maps it.
constexpr int kWidth = 256;
constexpr int kHeight = 128;

struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(kWidth * kHeight * 3);
  void Dot(double u, double v, double radius, uint8_t r, uint8_t g, uint8_t b) {
    const double cx = u * kWidth, cy = v * kHeight;
    for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
      for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x) {
        if (y < 0 || y >= kHeight) continue;
        if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) > radius * radius) continue;
        uint8_t* p = &rgb[3 * (size_t(y) * kWidth + size_t((x % kWidth + kWidth) % kWidth))];
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
};

// A point of the ball's seam, the closed curve that splits the ball into two equal halves.
void Seam(double t, double* x, double* y, double* z) {
  const double a = 0.75, b = 0.25;
  *x = a * std::cos(t) + b * std::cos(3 * t);
  *z = a * std::sin(t) - b * std::sin(3 * t);
  *y = 2 * std::sqrt(a * b) * std::sin(2 * t);
  const double length = std::sqrt(*x * *x + *y * *y + *z * *z);
  *x /= length, *y /= length, *z /= length;
}

void TextureCoordinates(double x, double y, double z, double* u, double* v) {
  double phi = std::atan2(x, z);
  if (phi < 0) phi += 2 * kPi;
  *u = phi / (2 * kPi);
  *v = std::acos(std::fmax(-1.0, std::fmin(1.0, y))) / kPi;
}

std::string BitmapFile() {
  Picture picture;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Leather white with a faint grain.
      const int grain = ((x * 7 + y * 13) % 11) - 5;
      uint8_t* p = &picture.rgb[3 * (size_t(y) * kWidth + x)];
      p[0] = uint8_t(240 + grain / 2), p[1] = uint8_t(236 + grain / 2), p[2] = uint8_t(224 + grain / 2);
    }
  const int steps = 4000;
  for (int i = 0; i < steps; ++i) {
    const double t = 2 * kPi * i / steps;
    double x, y, z, u, v;
    Seam(t, &x, &y, &z);
    TextureCoordinates(x, y, z, &u, &v);
    picture.Dot(u, v, 0.8, 150, 20, 30);  // the seam itself, a thin dark-red line
  }
  // Stitches: short strokes leaning away from the seam on both sides, in a V.
  const int stitches = 108;
  for (int i = 0; i < stitches; ++i) {
    const double t = 2 * kPi * i / stitches;
    double x0, y0, z0, x1, y1, z1;
    Seam(t, &x0, &y0, &z0);
    Seam(t + 1e-3, &x1, &y1, &z1);
    // The tangent along the seam and the side direction across it, on the sphere.
    double tx = x1 - x0, ty = y1 - y0, tz = z1 - z0;
    const double tl = std::sqrt(tx * tx + ty * ty + tz * tz);
    tx /= tl, ty /= tl, tz /= tl;
    const double sx = y0 * tz - z0 * ty, sy = z0 * tx - x0 * tz, sz = x0 * ty - y0 * tx;
    for (int side : {-1, 1})
      for (int k = 0; k <= 12; ++k) {
        const double d = 0.012 + 0.075 * k / 12.0;
        const double back = 0.03 * k / 12.0;
        const double px = x0 + side * d * sx - back * tx, py = y0 + side * d * sy - back * ty,
                     pz = z0 + side * d * sz - back * tz;
        const double pl = std::sqrt(px * px + py * py + pz * pz);
        double u, v;
        TextureCoordinates(px / pl, py / pl, pz / pl, &u, &v);
        picture.Dot(u, v, 1.1, 205, 30, 40);
      }
  }
  // A 24-bit bottom-up Windows bitmap.
  const uint32_t rowBytes = kWidth * 3;  // 256 × 3 is a multiple of 4
  const uint32_t pixelBytes = rowBytes * kHeight;
  std::string bmp;
  auto put16 = [&](uint32_t v) { bmp += char(v & 0xFF), bmp += char((v >> 8) & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  bmp += "BM";
  put32(54 + pixelBytes), put32(0), put32(54);
  put32(40), put32(kWidth), put32(kHeight), put16(1), put16(24), put32(0), put32(pixelBytes);
  put32(2835), put32(2835), put32(0), put32(0);
  for (int y = kHeight - 1; y >= 0; --y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = &picture.rgb[3 * (size_t(y) * kWidth + x)];
      bmp += char(p[2]), bmp += char(p[1]), bmp += char(p[0]);
    }
  return bmp;
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return bool(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_viewer_resources OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!Write(dir + "/Baseball.x", MeshFile()) || !Write(dir + "/tiger.bmp", BitmapFile())) {
    std::fprintf(stderr, "make_viewer_resources: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
