/*
 * Draws one frame of a world with OpenGL: shadow depth maps, opaque meshes, sky, see-through
 * meshes, a screen effect and last the UI. Creation compiles the shaders and makes the shared
 * buffers and textures; render() then picks the view camera and runs the passes in order. The
 * shadow passes leave a chosen light and its matrix in members that the mesh pass reads. Both
 * kinds of mesh pass sort items into runs and share the same scratch lists and instance buffer, so
 * one must finish drawing before the next fills them. A current GL context is needed throughout,
 * destruction included.
 */
#include "platform/desktop/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <tuple>

#include "engine/core/log.h"
#include "engine/render/primitive_mesh.h"
#include "platform/desktop/png.h"
#include "platform/desktop/scene_lights.h"
#include "platform/desktop/shaders.h"

namespace platform {

using engine::Color;
using engine::Mat4;
using engine::Vec3;

namespace {

// Used when the scene has no active settings; otherwise draw_meshes takes the settings' ambient
// colour times its intensity.
constexpr Color kDefaultAmbient{0.21f, 0.23f, 0.26f, 1};
// Renderers without a material are drawn in a plain light grey.
constexpr Color kDefaultSurface{0.75f, 0.75f, 0.75f, 1};

// Matches by prefix and by case: "Unlit/Color" counts as unlit, "Standard" does not, and neither
// does a name with "Unlit" further in. The answer decides which variant of the mesh shader draws
// the item.
bool is_unlit(std::string_view shader) {
  return shader.starts_with("Unlit") || shader.starts_with("UI") || shader.starts_with("Sprites");
}

// The inverse transpose of the model's upper 3 × 3, column-major, for normals under
// non-uniform scale.
std::array<float, 9> normal_matrix(const Mat4& model) {
  // The inverse undoes scale, which keeps normals perpendicular to a stretched surface. With a
  // scale of (2, 1, 1) the normal's x is multiplied by 0.5. The result is not of unit length.
  Mat4 inv = model.inverse();
  std::array<float, 9> n{};
  // Matrices are indexed column first, so swapping the indices does the transpose: n[1], column 0
  // and row 1, is read from inv.m[1][0], column 1 and row 0.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) n[c * 3 + r] = inv.m[r][c];
  return n;
}

// The code is a float because it travels as the first component of the fog vector. 0 means no fog,
// and covers both missing settings and fog switched off.
float fog_mode_code(const engine::RenderSettings* s) {
  if (!s || !s->fog()) return 0;
  switch (s->fog_mode()) {
    case engine::FogMode::Linear:
      return 1;
    case engine::FogMode::Exponential:
      return 2;
    case engine::FogMode::ExponentialSquared:
      return 3;
  }
  // Reached only if the setting holds a value outside the three modes; it then draws without fog.
  return 0;
}

// Returns the shader's id, which the caller must delete, or 0 with the reason in error. A failed
// shader is deleted here, so 0 leaves nothing to release.
unsigned compile(unsigned type, gl::Dialect dialect, const char* defines, const char* source,
                 std::string& error) {
  unsigned shader = gl::CreateShader(type);
  // The order matters: #version has to come before any other code, and the defines have to precede
  // the source whose conditionals test them.
  const char* parts[] = {gl::shader_prelude(dialect), defines, source};
  // With no array of lengths GL reads each part up to its terminating zero, so a caller without
  // defines passes an empty string and not null.
  gl::ShaderSource(shader, 3, parts, nullptr);
  gl::CompileShader(shader);
  int ok = 0;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A longer message is cut to 2047 characters and still ends in a zero.
    char log[2048] = {};
    gl::GetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader did not compile: " + log;
    gl::DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Asks the driver by name, so init does it once and keeps the numbers. A uniform that the shader
// lacks, or that was optimised away, gives -1, and GL ignores values sent to -1; this lets shader
// variants share one sending path.
int GlRenderer::Program::location(const char* name) const {
  return gl::GetUniformLocation(id, name);
}

// Needs a current context and loaded entry points. The fonts are taken over by the renderer. On
// failure the result is null and error holds the reason.
std::unique_ptr<GlRenderer> GlRenderer::create(gl::Dialect dialect, FontSet fonts,
                                               std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  r->fonts_ = std::move(fonts);
  // Returning here destroys the half-built renderer, so the destructor also has to cope with a
  // setup that stopped part way.
  if (!r->init(dialect, error)) return nullptr;
  return r;
}

// Compiles both stages and links them into program. The defines go to the fragment stage alone;
// the vertex source is compiled without them, so a conditional on them there would not take
// effect.
bool GlRenderer::build(Program& program, const char* vertex, const char* fragment,
                       std::string& error, const char* defines) {
  unsigned vs = compile(GL_VERTEX_SHADER, dialect_, "", vertex, error);
  if (!vs) return false;
  unsigned fs = compile(GL_FRAGMENT_SHADER, dialect_, defines, fragment, error);
  if (!fs) {
    // No program holds the vertex shader yet, so it must be released by hand.
    gl::DeleteShader(vs);
    return false;
  }
  program.id = gl::CreateProgram();
  gl::AttachShader(program.id, vs);
  gl::AttachShader(program.id, fs);
  gl::LinkProgram(program.id);
  // Deleting an attached shader only marks it; GL keeps it until the program itself goes. Doing it
  // before the link check covers both outcomes.
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  int ok = 0;
  gl::GetProgramiv(program.id, GL_LINK_STATUS, &ok);
  // The failed program's id stays in program.id, and the destructor releases it.
  if (!ok) {
    char log[2048] = {};
    gl::GetProgramInfoLog(program.id, sizeof log, nullptr, log);
    error = std::string("shaders did not link: ") + log;
    return false;
  }
  return true;
}

bool GlRenderer::init(gl::Dialect dialect, std::string& error) {
  // Set before the first build, which reads it to choose the shader header.
  dialect_ = dialect;
  if (!build(sky_program_, shaders::kSkyVertex, shaders::kSkyFragment, error) ||
      !build(ui_program_, shaders::kUiVertex, shaders::kUiFragment, error) ||
      !build(shadow_program_, shaders::kShadowVertex, shaders::kShadowFragment, error) ||
      !build(post_program_, shaders::kSkyVertex, shaders::kPostFragment, error))
    return false;
  post_u_ = post_program_.location("u_post");

  // Each variant of the mesh shader leaves out the lookups its surfaces do not need.
  for (int key = 0; key < kMeshVariants; ++key) {
    // An unlit surface uses no normal map and no shadows, so combinations of that bit with others
    // are not built and their slots stay empty. draw_meshes must therefore never form such a key;
    // it uses the unlit bit by itself.
    if ((key & kUnlitVariant) && key != kUnlitVariant) continue;
    std::string defines;
    if (key & kNormalMapVariant) defines += "#define NORMAL_MAP\n";
    if (key & kSpotShadowVariant) defines += "#define SPOT_SHADOW\n";
    if (key & kSunShadowVariant) defines += "#define SUN_SHADOW\n";
    if (key & kUnlitVariant) defines += "#define UNLIT\n";
    MeshVariant& v = mesh_variants_[static_cast<std::size_t>(key)];
    if (!build(v.program, shaders::kMeshVertex, shaders::kMeshFragment, error, defines.c_str()))
      return false;
    const Program& m = v.program;
    // Filled by position, so this order has to match the order of the struct's fields. Two lines
    // swapped would still compile, and values would go to the wrong uniforms. Locations differ
    // between variants, hence a set for each.
    v.u = {m.location("u_model"),
           m.location("u_view_proj"),
           m.location("u_normal_matrix"),
           m.location("u_color"),
           m.location("u_emission"),
           m.location("u_gloss"),
           m.location("u_camera"),
           m.location("u_ambient"),
           m.location("u_light_count"),
           m.location("u_light_position"),
           m.location("u_light_direction"),
           m.location("u_light_color"),
           m.location("u_light_cone"),
           m.location("u_fog"),
           m.location("u_fog_color"),
           m.location("u_base_map"),
           m.location("u_map_st"),
           m.location("u_world_uv"),
           m.location("u_shadow_map"),
           m.location("u_shadow_matrix"),
           m.location("u_shadow_light"),
           m.location("u_shadow_params"),
           m.location("u_instanced"),
           m.location("u_normal_map"),
           m.location("u_normal_st"),
           m.location("u_normal_mode"),
           m.location("u_sun_shadow_map"),
           m.location("u_sun_shadow_matrix"),
           m.location("u_sun_shadow_light"),
           m.location("u_sun_shadow_params")};
  }
  shadow_model_ = shadow_program_.location("u_model");
  shadow_instanced_ = shadow_program_.location("u_instanced");
  shadow_view_proj_ = shadow_program_.location("u_light_view_proj");
  const Program& s = sky_program_;
  // Filled by position as well, and has to follow the struct's field order.
  sky_u_ = {s.location("u_inverse_view_proj"),
            s.location("u_rotation"),
            s.location("u_tint"),
            s.location("u_ground"),
            s.location("u_exposure"),
            s.location("u_fog"),
            s.location("u_fog_color")};
  ui_screen_ = ui_program_.location("u_screen");
  ui_atlas_ = ui_program_.location("u_atlas");

  // The per-instance store the instanced vertex arrays read (its size grows as needed).
  gl::GenBuffers(1, &instance_vbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  // Room for 64 instances to begin with. push_instance writes 28 floats for each, so that is 64 ×
  // 28 × 4 = 7168 bytes. The buffer has to exist before the meshes below, whose instanced vertex
  // arrays refer to it.
  instance_capacity_ = 64 * shaders::kInstanceFloats * sizeof(float);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr,
                 GL_STREAM_DRAW);

  // The built-in meshes, interleaved position, normal, texture coordinates and tangent.
  std::vector<float> vertices;
  // One round for each built-in mesh kind. The kind's number is the index into meshes_, which is
  // how a draw item later finds its buffers, so a further kind needs this bound raised too.
  for (int k = 0; k < 6; ++k) {
    const engine::MeshData& data = engine::primitive_mesh(static_cast<engine::MeshKind>(k));
    vertices.clear();
    vertices.reserve(data.positions.size() * shaders::kMeshVertexFloats);
    // A mesh may lack normals, texture coordinates or tangents, or have fewer than positions. The
    // gaps are filled with an upward normal, (0, 0) and a tangent along x, so each vertex still
    // has its 12 floats.
    for (std::size_t i = 0; i < data.positions.size(); ++i) {
      Vec3 p = data.positions[i];
      Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3{0, 1, 0};
      engine::Vec2 uv = i < data.uvs.size() ? data.uvs[i] : engine::Vec2{0, 0};
      engine::Vec4 t = i < data.tangents.size() ? data.tangents[i] : engine::Vec4{1, 0, 0, 1};
      vertices.insert(vertices.end(),
                      {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, t.x, t.y, t.z, t.w});
    }
    // GL copies the data at once, so the vector can be reused for the next mesh. The last argument
    // asks for an instanced vertex array too.
    make_mesh_buffers(meshes_[static_cast<std::size_t>(k)], vertices.data(), vertices.size(),
                      data.indices.data(), data.indices.size(), true);
  }
  // The core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes. The sky and the screen effect draw with this one.
  gl::GenVertexArrays(1, &empty_vao_);

  // The UI's one vertex layout.
  gl::GenVertexArrays(1, &ui_vao_);
  // Bound before the index buffer, because the element buffer binding is stored in the vertex
  // array. draw_ui relies on this: binding the array brings the index buffer back.
  gl::BindVertexArray(ui_vao_);
  gl::GenBuffers(1, &ui_vbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  gl::GenBuffers(1, &ui_ibo_);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ui_ibo_);
  struct Attribute {
    int size;
    std::size_t offset;
  };
  // The place in this table is the attribute's location in the shader. Each entry names the first
  // field and reads 2 or 4 floats from there, so the fields after it in UiVertex must stay
  // adjacent and in order; whole groups may move, since offsetof follows them.
  const Attribute attributes[] = {
      {2, offsetof(UiVertex, x)},      {2, offsetof(UiVertex, local_x)},
      {2, offsetof(UiVertex, half_x)}, {2, offsetof(UiVertex, u)},
      {4, offsetof(UiVertex, r)},      {4, offsetof(UiVertex, outline_r)},
      {4, offsetof(UiVertex, shape)},  {4, offsetof(UiVertex, fill_x)},
      {4, offsetof(UiVertex, clip_x0)}};
  for (unsigned i = 0; i < std::size(attributes); ++i) {
    gl::EnableVertexAttribArray(i);
    gl::VertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                            reinterpret_cast<const void*>(attributes[i].offset));
  }
  gl::BindVertexArray(0);

  gl::GenTextures(1, &atlas_texture_);
  gl::BindTexture(GL_TEXTURE_2D, atlas_texture_);
  // Atlas rows hold one byte per texel with no padding. Under GL's default alignment of 4, a row
  // length that is not a multiple of 4 would be read skewed.
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.size(), atlas_.size(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas_.pixels().data());
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The whole atlas has just been sent, so draw_ui need only send rows changed from here on.
  atlas_.mark_clean();

  const std::uint8_t white[4] = {255, 255, 255, 255};
  // Bound wherever a material has no base map, and also the stand-by for a texture that cannot be
  // made, so the shader always has something to sample.
  gl::GenTextures(1, &white_texture_);
  gl::BindTexture(GL_TEXTURE_2D, white_texture_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // A flat normal map, for a normal map that cannot be made.
  const std::uint8_t flat[4] = {128, 128, 255, 255};
  // Under the usual mapping from bytes to -1..1, 128 gives about 0.004 and 255 gives 1, which is a
  // normal pointing straight out. It also fills the normal map's texture unit when a material has
  // none.
  gl::GenTextures(1, &flat_normal_texture_);
  gl::BindTexture(GL_TEXTURE_2D, flat_normal_texture_);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, flat);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // The shadow maps, of the spot light and of the directional light: depth only, compared in
  // the shader's lookups.
  auto depth_target = [&](unsigned& texture, unsigned& fbo, int size) {
    gl::GenTextures(1, &texture);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    // With comparison on, linear filtering blends the results of neighbouring comparisons on
    // common hardware, which softens the shadow's edge.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A lookup then returns the outcome of a test instead of a depth: it passes where the
    // reference depth is less than or equal to the stored one, so the point is lit.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment, so drawing and reading colour are both turned off; desktop GL
    // 3.3 would otherwise report the framebuffer incomplete. The list form is used because ES has
    // no single-buffer call.
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is looked at, so the default framebuffer is current again on
    // either path.
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      error = "the shadow map's framebuffer is incomplete (" + std::to_string(status) + ")";
      return false;
    }
    return true;
  };
  if (!depth_target(shadow_texture_, shadow_fbo_, shaders::kShadowMapSize) ||
      !depth_target(sun_texture_, sun_fbo_, shaders::kDirectionalShadowMapSize))
    return false;

  // GL keeps an error until it is asked for, so this one check covers all the calls above. An
  // error left over from before init is reported here too.
  if (GLenum e = gl::GetError(); e != GL_NO_ERROR) {
    error = "GL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

// The context has to be current. GL ignores the id 0 in these delete calls, and programs are
// tested for 0 first.
GlRenderer::~GlRenderer() {
  for (MeshBuffers& mb : meshes_) {
    gl::DeleteBuffers(1, &mb.vbo);
    gl::DeleteBuffers(1, &mb.ibo);
    gl::DeleteVertexArrays(1, &mb.vao);
    gl::DeleteVertexArrays(1, &mb.instanced_vao);
  }
  gl::DeleteBuffers(1, &instance_vbo_);
  gl::DeleteVertexArrays(1, &empty_vao_);
  gl::DeleteTextures(1, &flat_normal_texture_);
  gl::DeleteFramebuffers(1, &sun_fbo_);
  gl::DeleteTextures(1, &sun_texture_);
  gl::DeleteBuffers(1, &ui_vbo_);
  gl::DeleteBuffers(1, &ui_ibo_);
  gl::DeleteVertexArrays(1, &ui_vao_);
  gl::DeleteTextures(1, &atlas_texture_);
  gl::DeleteTextures(1, &white_texture_);
  // Merged batches are made without an instanced vertex array, so there is none to delete.
  for (auto* list : {&batch_buffers_, &shadow_batch_buffers_})
    for (MeshBuffers& mb : *list) {
      gl::DeleteBuffers(1, &mb.vbo);
      gl::DeleteBuffers(1, &mb.ibo);
      gl::DeleteVertexArrays(1, &mb.vao);
    }
  gl::DeleteFramebuffers(1, &shadow_fbo_);
  gl::DeleteTextures(1, &shadow_texture_);
  // The two shared one-texel textures can sit in this map under several keys, as the result for
  // textures that failed. They were deleted above and are passed over here, so that no id is
  // deleted twice.
  for (auto& [key, id] : textures_)
    if (id != white_texture_ && id != flat_normal_texture_) gl::DeleteTextures(1, &id);
  for (Program* p : {&sky_program_, &ui_program_, &shadow_program_, &post_program_})
    if (p->id) gl::DeleteProgram(p->id);
  for (MeshVariant& v : mesh_variants_)
    if (v.program.id) gl::DeleteProgram(v.program.id);
}

// Draws into the default framebuffer over width × height pixels and starts the frame's statistics
// afresh. The state set first matters, because a clear obeys the scissor, the colour mask and the
// depth mask that the previous frame left.
void GlRenderer::render(engine::World& world, int width, int height) {
  stats_ = {};
  gl::Disable(GL_SCISSOR_TEST);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthMask(GL_TRUE);
  gl::Viewport(0, 0, width, height);
  // What no camera covers stays black, as an empty screen should.
  gl::ClearColor(0, 0, 0, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // One camera draws the world: a rig or death camera switched on above the player's takes
  // the view over.
  if (auto* scene = world.find_system<engine::RenderSystem>()) {
    if (engine::Camera* camera = scene->view_camera()) {
      draw_camera(world, *scene, *camera);
      ++stats_.cameras;
    }
  }
  // draw_camera leaves the scissor and viewport on the camera's own rectangle; the UI needs the
  // whole window, and it comes last so that it lies over the picture.
  gl::Disable(GL_SCISSOR_TEST);
  gl::Viewport(0, 0, width, height);
  draw_ui(world, width, height);
}

// Uploads the scene's merged static geometry, but only when the scene object or its revision
// differs from last time. Position b in the scene's list is position b in the buffers, and draw
// items carry that number, so the two lists have to be refreshed together.
void GlRenderer::sync_batches(engine::RenderSystem& scene) {
  const auto& batches = scene.static_batches();
  if (batch_scene_ == &scene && batch_revision_ == scene.static_revision()) return;
  batch_scene_ = &scene;
  batch_revision_ = scene.static_revision();
  // Replaces a whole set: the old GL objects go first, then assign() resets every slot so that no
  // deleted id remains. The merge vectors are reused from batch to batch, which works because the
  // upload copies them.
  auto upload = [&](const std::vector<engine::StaticBatch>& from, std::vector<MeshBuffers>& to) {
    for (MeshBuffers& mb : to) {
      gl::DeleteBuffers(1, &mb.vbo);
      gl::DeleteBuffers(1, &mb.ibo);
      gl::DeleteVertexArrays(1, &mb.vao);
    }
    to.assign(from.size(), MeshBuffers{});
    for (std::size_t b = 0; b < from.size(); ++b) {
      engine::merge_static_batch(from[b], merge_vertices_, merge_indices_);
      make_mesh_buffers(to[b], merge_vertices_.data(), merge_vertices_.size(),
                        merge_indices_.data(), merge_indices_.size(), false);
    }
  };
  upload(batches, batch_buffers_);
  upload(scene.shadow_batches(), shadow_batch_buffers_);
  gl::BindVertexArray(0);
}

// Makes the vertex and index buffers of one mesh and the vertex arrays that describe them. Any ids
// already in mb are overwritten without being deleted, so the caller frees them first, as
// sync_batches does.
void GlRenderer::make_mesh_buffers(MeshBuffers& mb, const float* vertices, std::size_t floats,
                                   const std::uint32_t* indices, std::size_t index_count,
                                   bool instanced) {
  // Merged batches and built-in meshes are read through the same attributes, so their vertices
  // need the same size.
  static_assert(engine::kBatchVertexFloats == shaders::kMeshVertexFloats);
  constexpr int stride = shaders::kMeshVertexFloats * sizeof(float);
  gl::GenBuffers(1, &mb.vbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, mb.vbo);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), vertices,
                 GL_STATIC_DRAW);
  gl::GenBuffers(1, &mb.ibo);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mb.ibo);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(index_count * sizeof(std::uint32_t)), indices,
                 GL_STATIC_DRAW);
  mb.index_count = static_cast<int>(index_count);
  // Run once for each vertex array. Both buffers are bound again each time: the array records the
  // element buffer itself, and each attribute records the vertex buffer that is bound when its
  // pointer is set.
  auto mesh_attributes = [&] {
    gl::BindBuffer(GL_ARRAY_BUFFER, mb.vbo);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, mb.ibo);
    // Position, normal, texture coordinates and tangent. The running offset gives 0, 3, 6 and 8
    // floats, that is 0, 12, 24 and 32 bytes.
    const int sizes[] = {3, 3, 2, 4};
    std::size_t offset = 0;
    for (unsigned a = 0; a < 4; ++a) {
      gl::EnableVertexAttribArray(a);
      gl::VertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offset * sizeof(float)));
      offset += static_cast<std::size_t>(sizes[a]);
    }
  };
  gl::GenVertexArrays(1, &mb.vao);
  gl::BindVertexArray(mb.vao);
  mesh_attributes();
  // A second array over the same mesh adds seven vectors of four floats for each instance: four
  // columns of the model matrix and three of the normal matrix. The offsets set here start at
  // instance 0; draw_instanced moves them.
  if (instanced) {
    gl::GenVertexArrays(1, &mb.instanced_vao);
    gl::BindVertexArray(mb.instanced_vao);
    mesh_attributes();
    gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    constexpr int istride = shaders::kInstanceFloats * sizeof(float);
    for (unsigned c = 0; c < 7; ++c) {
      const unsigned a = shaders::kInstanceModelAttribute + c;
      gl::EnableVertexAttribArray(a);
      gl::VertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, istride,
                              reinterpret_cast<const void*>(c * 4 * sizeof(float)));
      // A divisor of 1 advances the attribute once an instance and not once a vertex.
      gl::VertexAttribDivisor(a, 1);
    }
  }
  gl::BindVertexArray(0);
}

// Appends 28 floats: the 16 of the model matrix, then the three normal matrix columns, each padded
// to four. The count must equal kInstanceFloats, since both passes divide the list's length by it
// to find where a run starts.
void GlRenderer::push_instance(const engine::DrawItem& item) {
  const float* m = &item.model.m[0][0];
  instance_data_.insert(instance_data_.end(), m, m + 16);
  const auto n = normal_matrix(item.model);
  for (int c = 0; c < 3; ++c)
    instance_data_.insert(instance_data_.end(), {n[c * 3], n[c * 3 + 1], n[c * 3 + 2], 0.0f});
}

// Sends the list gathered for the current pass. The three passes share one buffer, so a pass must
// issue its draws before the next one uploads.
void GlRenderer::upload_instances() {
  if (instance_data_.empty()) return;
  const std::size_t bytes = instance_data_.size() * sizeof(float);
  gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  // Grows to half again as much as is needed: 10,000 bytes asked of a 7168-byte store make it
  // 15,000. It does not shrink.
  if (bytes > instance_capacity_) instance_capacity_ = bytes + bytes / 2;
  // Orphaned at its size, so the driver never waits for the last pass that read it.
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr,
                 GL_STREAM_DRAW);
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instance_data_.data());
}

// Draws count copies of the mesh, starting at instance first of the uploaded list. The caller has
// already set the program and its instancing switch.
void GlRenderer::draw_instanced(const MeshBuffers& mb, std::size_t first, std::size_t count) {
  gl::BindVertexArray(mb.instanced_vao);
  gl::BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
  constexpr int istride = shaders::kInstanceFloats * sizeof(float);
  // GL 3.3 and ES 3.0 have no draw call that takes a first instance, so the attribute pointers are
  // moved instead. For first = 10 the base is 10 × 28 × 4 = 1120 bytes, and the fifth vector, the
  // first normal column, starts at 1120 + 64 = 1184.
  const std::size_t base = first * shaders::kInstanceFloats * sizeof(float);
  for (unsigned c = 0; c < 7; ++c)
    gl::VertexAttribPointer(shaders::kInstanceModelAttribute + c, 4, GL_FLOAT, GL_FALSE, istride,
                            reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
  gl::DrawElementsInstanced(GL_TRIANGLES, mb.index_count, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
  ++stats_.draw_calls;
  ++stats_.instanced_calls;
  stats_.instances += static_cast<int>(count);
}

// Only one spot light has a shadow map: the nearest to the camera among those that are enabled,
// brighter than zero and set to cast shadows. Its pointer and matrix stay in members for
// draw_meshes, and a null pointer means no spot shadow this time.
void GlRenderer::draw_shadow_map(engine::RenderSystem& scene, const engine::Camera& camera) {
  shadow_light_ = nullptr;
  const Vec3 eye = camera.transform().position();
  float best = 0;
  for (const engine::Light* l : scene.lights()) {
    if (l->light_type() != engine::LightType::Spot || l->shadows() == engine::LightShadows::None ||
        l->intensity() <= 0 || !l->is_active_and_enabled())
      continue;
    float d = engine::distance(eye, l->transform().position());
    // A strict comparison, so at equal distances the light listed first is kept.
    if (!shadow_light_ || d < best) {
      shadow_light_ = l;
      best = d;
    }
  }
  // The map keeps its old contents, but no item is then given a shader variant that looks it up.
  if (!shadow_light_) return;
  shadow_matrix_ = shadow_light_->spot_view_projection();
  scene.shadow_casters(*shadow_light_, casters_, false);
  const auto& batches = scene.shadow_batches();
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const engine::StaticBatch& batch = batches[b];
    // The range test comes before the shift, because shifting a 32-bit value by 32 or more, or by
    // a negative amount, is undefined.
    const bool on_layer = batch.layer >= 0 && batch.layer < 32 &&
                          (shadow_light_->culling_mask() & (1u << batch.layer)) != 0;
    if (!batch.cast_shadows || !on_layer || !shadow_light_->lights_rooms(batch.rooms) ||
        engine::outside_view(shadow_matrix_, batch.bounds))
      continue;
    // A batch joins the list as an item that carries only its number and bounds. draw_depth sees
    // the number and takes the buffers from the shadow batches, which are a separate list from
    // those the camera draws.
    engine::DrawItem item;
    item.batch = static_cast<int>(b);
    item.bounds = batch.bounds;
    casters_.push_back(item);
  }

  gl::BindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  gl::Viewport(0, 0, shaders::kShadowMapSize, shaders::kShadowMapSize);
  draw_depth(casters_, shadow_matrix_);
  stats_.shadow_casters = static_cast<int>(casters_.size());
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Does the same for the directional light, of which the brightest is chosen; on a tie the first
// listed stays. Unlike the spot light's cone, its map covers a box fitted to the casters and the
// camera, so the casters have to be known before the matrix.
void GlRenderer::draw_sun_shadow_map(engine::RenderSystem& scene, const engine::Camera& camera,
                                     const engine::RenderSettings* settings) {
  sun_light_ = nullptr;
  for (const engine::Light* l : scene.lights()) {
    if (l->light_type() != engine::LightType::Directional ||
        l->shadows() == engine::LightShadows::None || l->intensity() <= 0 ||
        !l->is_active_and_enabled())
      continue;
    if (!sun_light_ || l->intensity() > sun_light_->intensity()) sun_light_ = l;
  }
  if (!sun_light_) return;
  const engine::Light& sun = *sun_light_;
  // Every caster, to find the box the map must hold; then those outside it are dropped.
  scene.shadow_casters(sun, sun_casters_, false);
  const auto& batches = scene.shadow_batches();
  for (std::size_t b = 0; b < batches.size(); ++b) {
    const engine::StaticBatch& batch = batches[b];
    const bool on_layer =
        batch.layer >= 0 && batch.layer < 32 && (sun.culling_mask() & (1u << batch.layer)) != 0;
    if (!batch.cast_shadows || !on_layer || !sun.lights_rooms(batch.rooms)) continue;
    engine::DrawItem item;
    item.batch = static_cast<int>(b);
    item.bounds = batch.bounds;
    sun_casters_.push_back(item);
  }
  engine::Bounds all{{1, 1, 1}, {-1, -1, -1}};  // empty
  // The first box replaces the inverted starting one instead of being joined to it. Joining a box
  // from 10 to 12 with the start would give 1 to 12 and waste the map's resolution.
  for (std::size_t i = 0; i < sun_casters_.size(); ++i) {
    const engine::Bounds& b = sun_casters_[i].bounds;
    all = i == 0 ? b : engine::Bounds{engine::min(all.min, b.min), engine::max(all.max, b.max)};
  }
  // Without settings, shadows reach 30 metres.
  const float distance = settings ? settings->shadow_distance() : 30.0f;
  sun_matrix_ = engine::directional_shadow_matrix(sun, camera, all, distance,
                                                  shaders::kDirectionalShadowMapSize);
  // The width of a texel in metres: the box's side over the map's.
  const float sx = std::sqrt(sun_matrix_.m[0][0] * sun_matrix_.m[0][0] +
                             sun_matrix_.m[1][0] * sun_matrix_.m[1][0] +
                             sun_matrix_.m[2][0] * sun_matrix_.m[2][0]);
  const float sy = std::sqrt(sun_matrix_.m[0][1] * sun_matrix_.m[0][1] +
                             sun_matrix_.m[1][1] * sun_matrix_.m[1][1] +
                             sun_matrix_.m[2][1] * sun_matrix_.m[2][1]);
  // Each length above says how far clip space moves for one metre, and clip space is 2 wide, so 2
  // / length is the box's side. A length of 0.05 gives 40 metres, and on a map of 2048 texels,
  // say, about 0.02 metres a texel. The coarser axis is kept, and the tiny floor prevents a
  // division by zero.
  sun_texel_ = std::max(2 / std::max(sx, 1e-6f), 2 / std::max(sy, 1e-6f)) /
               static_cast<float>(shaders::kDirectionalShadowMapSize);
  std::erase_if(sun_casters_, [&](const engine::DrawItem& item) {
    return engine::outside_view(sun_matrix_, item.bounds);
  });

  gl::BindFramebuffer(GL_FRAMEBUFFER, sun_fbo_);
  gl::Viewport(0, 0, shaders::kDirectionalShadowMapSize, shaders::kDirectionalShadowMapSize);
  draw_depth(sun_casters_, sun_matrix_);
  stats_.sun_shadow_casters = static_cast<int>(sun_casters_.size());
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws items as depth only into whatever framebuffer and viewport the caller has bound. The
// scissor is turned off and depth writes are turned on before the clear, since either could keep
// part of the old map.
void GlRenderer::draw_depth(const std::vector<engine::DrawItem>& items, const Mat4& view_proj) {
  gl::Disable(GL_SCISSOR_TEST);
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LESS);
  // Both sides of a surface are drawn, so a thin or open mesh casts a shadow whichever way it
  // faces.
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_BLEND);
  // Depth pushed back by the surface's slope: with the normal offset in the lookup, lit walls
  // show no acne and shadows stay attached to their casters.
  gl::Enable(GL_POLYGON_OFFSET_FILL);
  gl::PolygonOffset(2.0f, 4.0f);
  gl::UseProgram(shadow_program_.id);
  gl::UniformMatrix4fv(shadow_view_proj_, 1, GL_FALSE, &view_proj.m[0][0]);

  // Batches first, then the rest by mesh; a renderer whose material keeps out of instancing
  // stays on its own.
  order_.resize(items.size());
  // Positions are sorted instead of the items themselves, which are large and which the caller
  // still owns.
  for (std::size_t i = 0; i < items.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  // Items with equal keys lie side by side after sorting and become one run. Batches keep their
  // own position in the key, so no two of them share a run. The material's look does not matter
  // for depth: three cubes with two different instancing materials make a single run of 3.
  auto group = [&](std::uint32_t i) {
    const engine::DrawItem& d = items[i];
    const bool alone = d.batch >= 0 || (d.material && !d.material->instancing());
    return std::tuple(d.batch >= 0 ? 0 : 1, static_cast<int>(d.mesh), alone ? i : 0u);
  };
  std::sort(order_.begin(), order_.end(),
            [&](std::uint32_t a, std::uint32_t b) { return group(a) < group(b); });
  runs_.clear();
  instance_data_.clear();
  // Cuts the sorted order into runs from k up to e. Only a run of two or more stores instance
  // data. If a run of 3 was stored before it, the list holds 84 floats, and the next one starts at
  // instance 84 / 28 = 3.
  for (std::size_t k = 0; k < order_.size();) {
    std::size_t e = k + 1;
    while (e < order_.size() && group(order_[e]) == group(order_[k])) ++e;
    Run run{k, e - k, 0};
    if (run.count > 1) {
      run.first_instance = instance_data_.size() / shaders::kInstanceFloats;
      for (std::size_t j = k; j < e; ++j) push_instance(items[order_[j]]);
    }
    runs_.push_back(run);
    k = e;
  }
  upload_instances();
  // Neither 0 nor 1, so the first run always sends the switch; after that it is sent only when it
  // changes.
  int instanced_sent = -1;
  for (const Run& run : runs_) {
    const engine::DrawItem& item = items[order_[run.begin]];
    const MeshBuffers& mb = item.batch >= 0
                                ? shadow_batch_buffers_[static_cast<std::size_t>(item.batch)]
                                : meshes_[static_cast<std::size_t>(item.mesh)];
    const int instanced = run.count > 1 ? 1 : 0;
    if (instanced != instanced_sent) {
      gl::Uniform1i(shadow_instanced_, instanced);
      instanced_sent = instanced;
    }
    if (instanced) {
      draw_instanced(mb, run.first_instance, run.count);
      continue;
    }
    gl::UniformMatrix4fv(shadow_model_, 1, GL_FALSE, &item.model.m[0][0]);
    gl::BindVertexArray(mb.vao);
    gl::DrawElements(GL_TRIANGLES, mb.index_count, GL_UNSIGNED_INT, nullptr);
    ++stats_.draw_calls;
  }
  // Left on, it would push back the camera's meshes as well.
  gl::Disable(GL_POLYGON_OFFSET_FILL);
}

// The batches are brought up to date first because the shadow passes already draw them. The shadow
// maps come before the camera's viewport is set, since each sets its own viewport and framebuffer.
void GlRenderer::draw_camera(engine::World&, engine::RenderSystem& scene, engine::Camera& camera) {
  sync_batches(scene);
  const engine::RenderSettings* settings = scene.active_settings();
  draw_shadow_map(scene, camera);
  draw_sun_shadow_map(scene, camera, settings);
  engine::ViewportRect px = camera.pixel_rect();
  auto x = static_cast<int>(std::lround(px.x)), y = static_cast<int>(std::lround(px.y));
  auto w = static_cast<int>(std::lround(px.width)), h = static_cast<int>(std::lround(px.height));
  // A rectangle that rounds to nothing draws nothing.
  if (w <= 0 || h <= 0) return;
  gl::Viewport(x, y, w, h);
  // The viewport does not limit a clear, so the scissor is set to the same rectangle to protect
  // the rest of the window.
  gl::Scissor(x, y, w, h);
  gl::Enable(GL_SCISSOR_TEST);

  const engine::Material* sky = settings ? settings->sky_material() : nullptr;
  Color clear = camera.clear_color();
  switch (camera.clear_flags()) {
    case engine::CameraClearFlags::Skybox:
      gl::ClearColor(clear.r, clear.g, clear.b, 1);
      // With a sky the colour is left alone, because the sky will cover every pixel that no opaque
      // mesh does. Without a sky material the camera's colour is used instead.
      gl::Clear(GL_DEPTH_BUFFER_BIT | (sky ? 0 : GL_COLOR_BUFFER_BIT));
      // The sky fills what the opaque meshes leave, after them, so hidden sky is not shaded.
      if (sky) pending_sky_ = settings;
      break;
    case engine::CameraClearFlags::SolidColor:
      gl::ClearColor(clear.r, clear.g, clear.b, 1);
      gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case engine::CameraClearFlags::DepthOnly:
      gl::Clear(GL_DEPTH_BUFFER_BIT);
      break;
    case engine::CameraClearFlags::Nothing:
      break;
  }
  draw_meshes(scene, camera, settings);
  // Does nothing if draw_meshes has already drawn the sky ahead of its first see-through item. It
  // covers the remaining cases: no see-through items, or no items at all.
  draw_pending_sky(camera);
  if (settings && (settings->vignette() > 0 || settings->grain() > 0))
    draw_post(*settings, static_cast<float>(w) / static_cast<float>(h));
}

// Lays vignette and grain over the camera's finished picture by blending, so the picture need not
// be read back.
void GlRenderer::draw_post(const engine::RenderSettings& settings, float aspect) {
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::DepthMask(GL_FALSE);
  gl::Enable(GL_BLEND);
  // The shader's colour is added to the picture scaled by 1 - alpha, and the stored alpha is kept.
  // Black with alpha 0.3 turns 0.5 into 0.35.
  gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  gl::UseProgram(post_program_.id);
  // Runs from 0 to 996 and round again, so the shader gets a different number from one draw to the
  // next and the value stays small enough to be exact as a float.
  frame_seed_ = (frame_seed_ + 1) % 997;
  gl::Uniform4f(post_u_, settings.vignette(), settings.grain(), static_cast<float>(frame_seed_),
                aspect);
  gl::BindVertexArray(empty_vao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
  gl::Disable(GL_BLEND);
  gl::DepthMask(GL_TRUE);
}

// The pointer is cleared before drawing, so the two places that call this draw the sky once
// between them.
void GlRenderer::draw_pending_sky(const engine::Camera& camera) {
  if (!pending_sky_) return;
  const engine::RenderSettings& settings = *pending_sky_;
  pending_sky_ = nullptr;
  draw_sky(camera, settings);
}

void GlRenderer::draw_sky(const engine::Camera& camera, const engine::RenderSettings& settings) {
  // Can be dereferenced without a test because pending_sky_ is set only when the settings have a
  // sky material.
  const engine::Material& sky = *settings.sky_material();
  // At the far plane, tested against what is drawn: only the uncovered pixels are shaded.
  gl::Enable(GL_DEPTH_TEST);
  // The cleared depth is the far plane itself, so equality has to pass; a strict test would reject
  // the sky everywhere.
  gl::DepthFunc(GL_LEQUAL);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_BLEND);
  gl::DepthMask(GL_FALSE);
  gl::UseProgram(sky_program_.id);
  // Turns points on the screen back into world space, from which the shader can find the direction
  // it looks in.
  Mat4 inverse = camera.view_projection_matrix().inverse();
  gl::UniformMatrix4fv(sky_u_.inverse_view_proj, 1, GL_FALSE, &inverse.m[0][0]);
  gl::Uniform1f(sky_u_.rotation, sky.get_float("_Rotation", 0) * engine::kDegToRad);
  // The first property that the material has wins: _SkyTint, then _Tint, then white.
  Color tint = sky.get_color("_SkyTint", sky.get_color("_Tint", Color::white()));
  gl::Uniform3f(sky_u_.tint, tint.r, tint.g, tint.b);
  Color ground = sky.get_color("_GroundColor", Color{0.03f, 0.03f, 0.035f, 1});
  gl::Uniform3f(sky_u_.ground, ground.r, ground.g, ground.b);
  gl::Uniform1f(sky_u_.exposure, sky.get_float("_Exposure", 1));
  // Only the mode is sent; the density and distances stay zero for the sky.
  gl::Uniform4f(sky_u_.fog, fog_mode_code(&settings), 0, 0, 0);
  Color fog = settings.fog_color();
  gl::Uniform3f(sky_u_.fog_color, fog.r, fog.g, fog.b);
  gl::BindVertexArray(empty_vao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
  gl::DepthMask(GL_TRUE);
  // Leaves the depth test off, so draw_meshes has to switch it back on when it draws the sky part
  // way through.
  gl::Disable(GL_DEPTH_TEST);
}

// Draws all that the camera sees in these steps: gather the items, split off the see-through ones,
// pick lights, sort and group, upload instances, then walk the runs sending only the state that
// changed. Positions in items, item_lights_ and item_light_counts_ go together, so items must not
// be reordered once the lights are picked.
void GlRenderer::draw_meshes(engine::RenderSystem& scene, const engine::Camera& camera,
                             const engine::RenderSettings* settings) {
  std::vector<engine::DrawItem>& items = draw_items_;
  scene.draw_list(camera, items, false);
  {
    const auto& batches = scene.static_batches();
    const Mat4 vp = camera.view_projection_matrix();
    const Mat4 view = camera.view_matrix();
    for (std::size_t b = 0; b < batches.size(); ++b) {
      const engine::StaticBatch& batch = batches[b];
      const bool on_layer = batch.layer >= 0 && batch.layer < 32 &&
                            (camera.culling_mask() & (1u << batch.layer)) != 0;
      if (!on_layer || engine::outside_view(vp, batch.bounds)) continue;
      // A batch becomes an ordinary item, so sorting, lights and materials treat it like any
      // other. Its depth is that of the centre of its bounds.
      engine::DrawItem item;
      item.batch = static_cast<int>(b);
      item.material = batch.material;
      item.bounds = batch.bounds;
      item.view_depth = view.transform_point(batch.bounds.centre()).z;
      item.cast_shadows = batch.cast_shadows;
      item.receive_shadows = batch.receive_shadows;
      item.rooms = batch.rooms;
      item.layer = batch.layer;
      items.push_back(item);
      ++stats_.batches;
    }
  }
  // A waiting sky is not lost: draw_camera draws it after this returns.
  if (items.empty()) return;
  // Opaque first as listed, then see-through ones from the back (equal depths as listed). The
  // see-through ones are few: they are sorted by depth and list position in storage kept
  // from frame to frame, so the frame allocates nothing for it.
  clear_items_.clear();
  std::size_t opaque = 0;
  // Opaque items are moved down within the same list. This overwrites nothing unread, because
  // opaque never passes i. An item without a material counts as opaque.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const engine::DrawItem& d = items[i];
    if (d.material && d.material->color().a < 0.999f)
      clear_items_.push_back(d);
    else
      items[opaque++] = d;
  }
  // An insertion sort, farthest first. Depths 3, 8, 5 become 8, 3, 5 and then 8, 5, 3. The strict
  // comparison is what keeps equal depths in their listed order.
  for (std::size_t i = 1; i < clear_items_.size(); ++i)
    for (std::size_t k = i; k > 0 && clear_items_[k - 1].view_depth < clear_items_[k].view_depth;
         --k)
      std::swap(clear_items_[k - 1], clear_items_[k]);
  std::copy(clear_items_.begin(), clear_items_.end(), items.begin() + static_cast<long>(opaque));

  // The lights of every item, picked once (kMaxLights slots an item).
  constexpr std::size_t kSlots = shaders::kMaxLights;
  // Item i owns the slots from i × kSlots on, and only the first item_light_counts_[i] of them are
  // valid. The storage is reused, so later slots may hold pointers from earlier frames and must
  // not be read.
  item_lights_.resize(items.size() * kSlots);
  item_light_counts_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const engine::DrawItem& item = items[i];
    pick_lights(scene.lights(), item.bounds, item.layer, kSlots, item.rooms, light_pick_);
    const auto& picked = light_pick_.lights;
    std::copy(picked.begin(), picked.end(), item_lights_.begin() + static_cast<long>(i * kSlots));
    item_light_counts_[i] = static_cast<std::uint8_t>(picked.size());
  }
  // Compares the lights in order. The same lights picked in a different order count as different,
  // which costs an extra draw call but does not change the picture.
  auto same_lights = [&](std::size_t a, std::size_t b) {
    if (item_light_counts_[a] != item_light_counts_[b]) return false;
    return std::equal(item_lights_.begin() + static_cast<long>(a * kSlots),
                      item_lights_.begin() + static_cast<long>(a * kSlots + item_light_counts_[a]),
                      item_lights_.begin() + static_cast<long>(b * kSlots));
  };

  // The opaque ones are drawn grouped: renderers of one material and mesh, lit by the same
  // lights and alike in shadows, are drawn in one instanced call (batches, and renderers whose
  // material keeps out of instancing, alone and nearest first). See-through ones follow one by one,
  // from the back.
  order_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
  // An item without a material is also drawn by itself here, whereas the depth pass may group it.
  auto alone = [&](std::uint32_t i) {
    const engine::DrawItem& d = items[i];
    return d.batch >= 0 || !d.material || !d.material->instancing();
  };
  // Orders the opaque items so that those which can share a call become neighbours. The position
  // breaks the last tie, which keeps the order the same from sort to sort, since std::sort does
  // not preserve it.
  auto before = [&](std::uint32_t a, std::uint32_t b) {
    const engine::DrawItem &x = items[a], &y = items[b];
    const bool ax = alone(a), ay = alone(b);
    if (ax != ay) return ax;
    if (ax) {
      // Nearest first, so the depth test spares the shading of what they hide.
      if (x.view_depth != y.view_depth) return x.view_depth < y.view_depth;
      return a < b;
    }
    // std::less gives a usable total order for unrelated pointers, which the plain operator does
    // not promise. Which material comes first is of no importance, only that equal ones meet.
    if (x.material != y.material) return std::less<>{}(x.material, y.material);
    if (x.mesh != y.mesh) return x.mesh < y.mesh;
    if (x.receive_shadows != y.receive_shadows) return x.receive_shadows < y.receive_shadows;
    const std::size_t na = item_light_counts_[a], nb = item_light_counts_[b];
    const auto la = item_lights_.begin() + static_cast<long>(a * kSlots);
    const auto lb = item_lights_.begin() + static_cast<long>(b * kSlots);
    if (std::lexicographical_compare(la, la + static_cast<long>(na), lb, lb + static_cast<long>(nb),
                                     std::less<>{}))
      return true;
    if (std::lexicographical_compare(lb, lb + static_cast<long>(nb), la, la + static_cast<long>(na),
                                     std::less<>{}))
      return false;
    return a < b;
  };
  // Only the opaque part is sorted; the positions after it stay as they are, which keeps the
  // see-through items back to front.
  std::sort(order_.begin(), order_.begin() + static_cast<long>(opaque), before);
  // Has to test the same properties that the sort orders by. Otherwise items that could join would
  // not be neighbours, or unlike items would be drawn with the first one's state.
  auto joins = [&](std::uint32_t a, std::uint32_t b) {
    const engine::DrawItem &x = items[a], &y = items[b];
    return !alone(a) && !alone(b) && x.material == y.material && x.mesh == y.mesh &&
           x.receive_shadows == y.receive_shadows && same_lights(a, b);
  };
  runs_.clear();
  instance_data_.clear();
  // See-through items always form runs of one. With four opaque items A, A, A, B and two
  // see-through ones, the runs start at 0, 3, 4 and 5 with counts 3, 1, 1 and 1, and only the
  // first stores instances.
  for (std::size_t k = 0; k < order_.size();) {
    std::size_t e = k + 1;
    if (k < opaque)
      while (e < opaque && joins(order_[k], order_[e])) ++e;
    Run run{k, e - k, 0};
    if (run.count > 1) {
      run.first_instance = instance_data_.size() / shaders::kInstanceFloats;
      for (std::size_t j = k; j < e; ++j) push_instance(items[order_[j]]);
    }
    runs_.push_back(run);
    k = e;
  }
  upload_instances();

  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  // Seen from outside, a primitive's triangles turn clockwise on screen in this left-handed
  // world.
  gl::FrontFace(GL_CW);
  gl::Disable(GL_BLEND);

  // Unit 0 holds the base map, 1 the spot shadow map, 2 the directional one and 3 the normal map.
  // The binds are repeated here because other passes change unit 0 without updating the bound_
  // members. Unit 0 is left active, as texture_for binds to whichever unit is active.
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, shadow_texture_);
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, sun_texture_);
  gl::ActiveTexture(GL_TEXTURE3);
  gl::BindTexture(GL_TEXTURE_2D, flat_normal_texture_);
  bound_normal_map_ = flat_normal_texture_;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, white_texture_);
  bound_map_ = white_texture_;
  const Mat4 view_proj = camera.view_projection_matrix();
  const Vec3 eye = camera.transform().position();
  Color ambient = kDefaultAmbient;
  if (settings) {
    Color a = settings->ambient_color();
    float k = settings->ambient_intensity();
    ambient = {a.r * k, a.g * k, a.b * k, 1};
  }
  // What every variant is given once a frame, as it is taken into use.
  auto send_frame = [&] {
    // Uniform values belong to a program, so they have to be sent again whenever another variant
    // is taken into use.
    gl::UniformMatrix4fv(mesh_u_.view_proj, 1, GL_FALSE, &view_proj.m[0][0]);
    gl::Uniform3f(mesh_u_.camera, eye.x, eye.y, eye.z);
    gl::Uniform3f(mesh_u_.ambient, ambient.r, ambient.g, ambient.b);
    if (settings) {
      gl::Uniform4f(mesh_u_.fog, fog_mode_code(settings), settings->fog_density(),
                    settings->fog_start(), settings->fog_end());
      Color f = settings->fog_color();
      gl::Uniform3f(mesh_u_.fog_color, f.r, f.g, f.b);
    } else {
      gl::Uniform4f(mesh_u_.fog, 0, 0, 0, 0);
    }
    gl::Uniform1i(mesh_u_.base_map, 0);
    gl::Uniform1i(mesh_u_.shadow_map, 1);
    gl::Uniform1i(mesh_u_.sun_shadow_map, 2);
    gl::Uniform1i(mesh_u_.normal_map, 3);
    if (shadow_light_) {
      gl::UniformMatrix4fv(mesh_u_.shadow_matrix, 1, GL_FALSE, &shadow_matrix_.m[0][0]);
      // The first parameter is half a texel of spread for soft shadows, zero for hard ones. The
      // second is 1.5 texels of offset for each metre from the light, where the map is 2 ×
      // tan(half angle) wide. For a 90 degree cone and 1024 texels, say, that is 1.5 × 2 / 1024,
      // about 0.003.
      const float texel = 1.0f / shaders::kShadowMapSize;
      const float tan_half = std::tan(shadow_light_->spot_angle() * 0.5f * engine::kDegToRad);
      const bool soft = shadow_light_->shadows() == engine::LightShadows::Soft;
      gl::Uniform4f(mesh_u_.shadow_params, soft ? 0.5f * texel : 0.0f, 1.5f * 2 * tan_half * texel,
                    0, 0);
    }
    if (sun_light_) {
      gl::UniformMatrix4fv(mesh_u_.sun_shadow_matrix, 1, GL_FALSE, &sun_matrix_.m[0][0]);
      // The directional map's texels have one size everywhere, so its offset is a fixed 1.5 texels
      // in metres and not a rate by distance.
      const bool soft = sun_light_->shadows() == engine::LightShadows::Soft;
      gl::Uniform4f(mesh_u_.sun_shadow_params,
                    soft ? 0.5f / shaders::kDirectionalShadowMapSize : 0.0f, 1.5f * sun_texel_, 0,
                    0);
    }
  };
  // -1 already means that the item has no such shadow, so -2 stands for a value not yet sent.
  int shadow_index = -1, shadow_sent = -2, sun_index = -1, sun_sent = -2, instanced_sent = -1;
  int variant = -1;
  material_sent_ = false;

  bool blending = false;
  std::size_t lights_of = 0;
  bool lights_known = false, lights_sent = false;
  std::size_t light_count = 0;
  float position[4 * shaders::kMaxLights] = {}, direction[4 * shaders::kMaxLights] = {};
  float colour[4 * shaders::kMaxLights] = {}, cone[4 * shaders::kMaxLights] = {};
  for (const Run& run : runs_) {
    const std::size_t index = order_[run.begin];
    const engine::DrawItem& item = items[index];
    const engine::Material* m = item.material;
    // At the first see-through run the sky goes in: it needs the depth of all opaque meshes, and
    // it must lie beneath what is blended over it.
    if (run.begin >= opaque && !blending) {
      if (pending_sky_) {
        draw_pending_sky(camera);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        gl::Enable(GL_CULL_FACE);
        // draw_sky has switched the program, so the next run must select its variant and send
        // everything again.
        variant = -1;
      }
      gl::Enable(GL_BLEND);
      // Colour is blended by alpha as usual, while the alpha channel uses a factor of one so that
      // coverage builds up instead of being multiplied by itself.
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      // See-through surfaces are still hidden by nearer opaque ones but do not write depth, so
      // they cannot hide each other.
      gl::DepthMask(GL_FALSE);
      blending = true;
    }
    // Refills the light arrays only when this run's lights differ from the last filled ones;
    // lights_of remembers whose they are.
    if (!lights_known || !same_lights(index, lights_of)) {
      const engine::Light* const* lights = item_lights_.data() + index * kSlots;
      const std::size_t count = item_light_counts_[index];
      shadow_index = sun_index = -1;
      for (std::size_t i = 0; i < count; ++i) {
        const engine::Light& l = *lights[i];
        Vec3 p = l.transform().position(), d = l.direction();
        Color c = l.color();
        float k = l.intensity();
        // The kind of light as the shader receives it: 0 directional, 1 point, and 2 for anything
        // else.
        float type = l.light_type() == engine::LightType::Directional ? 0.0f
                     : l.light_type() == engine::LightType::Point     ? 1.0f
                                                                      : 2.0f;
        float half = l.spot_angle() * 0.5f * engine::kDegToRad;
        float* pp = position + 4 * i;
        float* dd = direction + 4 * i;
        float* cc = colour + 4 * i;
        float* co = cone + 4 * i;
        pp[0] = p.x, pp[1] = p.y, pp[2] = p.z, pp[3] = type;
        dd[0] = d.x, dd[1] = d.y, dd[2] = d.z, dd[3] = l.range();
        cc[0] = c.r * k, cc[1] = c.g * k, cc[2] = c.b * k, cc[3] = 1;
        // Cosines of the cone's outer edge and of an inner edge at three quarters of it. A spot
        // angle of 60 degrees gives cos 30 = 0.866 and cos 22.5 = 0.924.
        co[0] = std::cos(half), co[1] = std::cos(half * 0.75f);
        // The shader refers to a shadowed light by its place in this item's list. If the light was
        // not picked for the item, the index stays -1 and the shadow lookup is left out.
        if (shadow_light_ && &l == shadow_light_) shadow_index = static_cast<int>(i);
        if (sun_light_ && &l == sun_light_) sun_index = static_cast<int>(i);
      }
      // Clears the slots that the previous, longer list used: going from five lights to two zeroes
      // slots 2 to 4.
      for (std::size_t i = count; i < light_count; ++i) {
        std::fill_n(position + 4 * i, 4, 0.0f), std::fill_n(direction + 4 * i, 4, 0.0f);
        std::fill_n(colour + 4 * i, 4, 0.0f), std::fill_n(cone + 4 * i, 4, 0.0f);
      }
      light_count = count;
      lights_of = index;
      lights_known = true;
      lights_sent = false;
    }
    const int shadow = item.receive_shadows ? shadow_index : -1;
    const int sun = item.receive_shadows ? sun_index : -1;
    const bool unlit = m && is_unlit(m->shader());
    // Chooses the cheapest shader that still does what the item needs. The unlit bit is used
    // without the others, which matches the variants that init builds.
    const int key = unlit ? kUnlitVariant
                          : (m && m->normal_map() ? kNormalMapVariant : 0) |
                                (shadow >= 0 ? kSpotShadowVariant : 0) |
                                (sun >= 0 ? kSunShadowVariant : 0);
    if (key != variant) {
      const MeshVariant& v = mesh_variants_[static_cast<std::size_t>(key)];
      gl::UseProgram(v.program.id);
      // The locations have to be switched before send_frame and apply_material, which both send
      // through mesh_u_. The flags below are reset because the new program has not seen any of
      // this pass's values.
      mesh_u_ = v.u;
      variant = key;
      send_frame();
      material_sent_ = false;
      lights_sent = false;
      shadow_sent = sun_sent = -2;
      instanced_sent = -1;
    }
    apply_material(m);
    if (!lights_sent) {
      gl::Uniform1i(mesh_u_.light_count, static_cast<int>(light_count));
      gl::Uniform4fv(mesh_u_.light_position, shaders::kMaxLights, position);
      gl::Uniform4fv(mesh_u_.light_direction, shaders::kMaxLights, direction);
      gl::Uniform4fv(mesh_u_.light_color, shaders::kMaxLights, colour);
      gl::Uniform4fv(mesh_u_.light_cone, shaders::kMaxLights, cone);
      lights_sent = true;
    }
    if (shadow != shadow_sent) {
      gl::Uniform1i(mesh_u_.shadow_light, shadow);
      shadow_sent = shadow;
    }
    if (sun != sun_sent) {
      gl::Uniform1i(mesh_u_.sun_shadow_light, sun);
      sun_sent = sun;
    }

    const MeshBuffers& mb = item.batch >= 0 ? batch_buffers_[static_cast<std::size_t>(item.batch)]
                                            : meshes_[static_cast<std::size_t>(item.mesh)];
    const int instanced = run.count > 1 ? 1 : 0;
    if (instanced != instanced_sent) {
      gl::Uniform1i(mesh_u_.instanced, instanced);
      instanced_sent = instanced;
    }
    // Counts every renderer in the run, while draw_calls rises by one for the whole run.
    stats_.meshes += static_cast<int>(run.count);
    if (instanced) {
      draw_instanced(mb, run.first_instance, run.count);
      continue;
    }
    gl::UniformMatrix4fv(mesh_u_.model, 1, GL_FALSE, &item.model.m[0][0]);
    // Batches are in world space already.
    static constexpr std::array<float, 9> kIdentity3{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // An instanced run skips this, since push_instance stored its normal matrices.
    auto nm = item.batch >= 0 ? kIdentity3 : normal_matrix(item.model);
    gl::UniformMatrix3fv(mesh_u_.normal_matrix, 1, GL_FALSE, nm.data());
    gl::BindVertexArray(mb.vao);
    gl::DrawElements(GL_TRIANGLES, mb.index_count, GL_UNSIGNED_INT, nullptr);
    ++stats_.draw_calls;
  }
  // Depth writes must be on again, or a later clear would leave the old depth in place.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_DEPTH_TEST);
}

// Sends the surface values of one material to the variant in use and binds its maps. The separate
// flag is needed because null is a valid material here, meaning the plain defaults, so the pointer
// alone cannot say that nothing was sent.
void GlRenderer::apply_material(const engine::Material* m) {
  if (material_sent_ && m == sent_material_) return;
  material_sent_ = true;
  sent_material_ = m;
  Color color = m ? m->color() : kDefaultSurface;
  gl::Uniform4f(mesh_u_.color, color.r, color.g, color.b, color.a);
  Color emission = m ? m->get_color("_EmissionColor", Color::black()) : Color::black();
  gl::Uniform3f(mesh_u_.emission, emission.r, emission.g, emission.b);
  gl::Uniform1f(mesh_u_.gloss,
                std::clamp(m ? m->get_float("_Glossiness", 0.5f) : 0.5f, 0.0f, 1.0f));
  // Both maps are made (on first use, which binds them to unit 0) before unit 0 is set.
  const engine::MaterialTexture* bump = m ? m->normal_map() : nullptr;
  const unsigned bump_id = bump ? texture_for(*bump) : flat_normal_texture_;
  const engine::MaterialTexture* map = m ? m->base_map() : nullptr;
  const unsigned map_id = map ? texture_for(*map) : white_texture_;
  // texture_for may have bound a new texture to unit 0 and recorded it in bound_map_, so this
  // comparison has to come after both lookups.
  if (map_id != bound_map_) {
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, map_id);
    bound_map_ = map_id;
  }
  if (map)
    gl::Uniform4f(mesh_u_.map_st, map->tiling.x, map->tiling.y, map->offset.x, map->offset.y);
  else
    gl::Uniform4f(mesh_u_.map_st, 1, 1, 0, 0);
  gl::Uniform1i(mesh_u_.world_uv, map && map->world_space ? 1 : 0);
  if (bump_id != bound_normal_map_) {
    gl::ActiveTexture(GL_TEXTURE3);
    gl::BindTexture(GL_TEXTURE_2D, bump_id);
    // Back to unit 0, where texture_for and the next base map expect to bind.
    gl::ActiveTexture(GL_TEXTURE0);
    bound_normal_map_ = bump_id;
  }
  // 0 for no normal map, 1 for one laid by the mesh's texture coordinates, 2 for one laid in world
  // space.
  gl::Uniform1i(mesh_u_.normal_mode, !bump ? 0 : bump->world_space ? 2 : 1);
  if (bump)
    gl::Uniform4f(mesh_u_.normal_st, bump->tiling.x, bump->tiling.y, bump->offset.x,
                  bump->offset.y);
}

// Returns the GL texture for a description, making it on first use and then keeping it until the
// renderer is destroyed. New textures are bound to the active unit, which callers keep at unit 0.
unsigned GlRenderer::texture_for(const engine::MaterialTexture& texture) {
  const std::uint64_t key = engine::texture_key(texture);
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  engine::TexturePixels image;
  std::string error;
  bool ok = false;
  if (!texture.file.empty()) {
    std::filesystem::path file;
    // The path has to be accepted as lying under texture_root_ before the file is opened; either
    // step can fail and leave its reason in error.
    ok = path_inside(texture_root_, texture.file, file, error) &&
         read_png_rgba(file, image.width, image.height, image.rgba, error);
    if (ok) {
      // PNG rows run top first; texture rows from v = 0 at the bottom.
      const std::size_t row = static_cast<std::size_t>(image.width) * 4;
      // Swaps rows from the two ends inwards. With a height of 5 it swaps 0 with 4 and 1 with 3,
      // and the middle row stays.
      for (int y = 0; y < image.height / 2; ++y)
        std::swap_ranges(
            image.rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
            image.rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
            image.rgba.begin() + static_cast<std::ptrdiff_t>((image.height - 1 - y) * row));
    }
  } else {
    ok = engine::generate_texture(texture.recipe, image);
    if (!ok) error = "the texture " + texture.name + " has neither a file nor a recipe";
  }
  const bool normals = engine::is_normal_map(texture);
  if (!ok) {
    engine::log::warning((normals ? "normal map drawn flat: " : "texture drawn white: ") + error);
    const unsigned fallback = normals ? flat_normal_texture_ : white_texture_;
    // The failure is remembered too, so the warning appears once for a key and the file is not
    // tried again on every frame.
    textures_.emplace(key, fallback);
    return fallback;
  }
  if (normals) {
    // A normal map's source is a height image. It is moved aside because image receives the
    // result; the wrap setting tells the conversion whether opposite edges meet.
    engine::TexturePixels heights = std::move(image);
    engine::height_to_normal_map(heights, texture.strength,
                                 texture.wrap == engine::TextureWrap::Repeat, image);
  }
  unsigned id = 0;
  gl::GenTextures(1, &id);
  gl::BindTexture(GL_TEXTURE_2D, id);
  gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.rgba.data());
  // Needs the base level to be in place, and the minifying filter chosen next reads the smaller
  // levels made here.
  gl::GenerateMipmap(GL_TEXTURE_2D);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const int wrap = texture.wrap == engine::TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  bound_map_ = id;  // what unit 0 now holds
  textures_.emplace(key, id);
  return id;
}

// Gathers the UI's items, turns them into one batch of quads and draws it in a single call over
// the finished picture.
void GlRenderer::draw_ui(engine::World& world, int width, int height) {
  auto* ui = world.find_system<engine::UiSystem>();
  if (!ui) return;
  ui_items_.clear();
  ui->draw_list(ui_items_);
  // Takes the atlas as well as the items, so the check for changed atlas rows has to come after
  // it.
  build_ui_batch(ui_items_, fonts_, atlas_, batch_);
  stats_.ui_quads = static_cast<int>(batch_.quad_count());
  // Rows marked as changed stay marked, so they are sent with the next batch that draws something.
  if (batch_.indices().empty()) return;

  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, atlas_texture_);
  if (atlas_.dirty()) {
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Sends only the changed rows, at full width. With rows 64 up to 96 changed, 32 rows are sent,
    // starting 64 × size bytes into the pixels, at one byte a texel.
    const int begin = atlas_.dirty_begin(), rows = atlas_.dirty_end() - atlas_.dirty_begin();
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, atlas_.size(), rows, GL_RED, GL_UNSIGNED_BYTE,
                      atlas_.pixels().data() + static_cast<std::size_t>(begin) * atlas_.size());
    atlas_.mark_clean();
  }

  // Must come before the index upload below, which writes to the element buffer of the bound
  // vertex array.
  gl::BindVertexArray(ui_vao_);
  // The vertex store keeps one size (grown by half again when a batch outgrows it): each frame
  // it is orphaned at that size, so the driver can hand back a store of the same size and never
  // waits for the previous frame's draw, and the batch is written into it. Every batch's indices
  // follow the same quad pattern, so they are written only when there are more quads than ever.
  const std::size_t vertex_bytes = batch_.vertices().size() * sizeof(UiVertex);
  gl::BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
  if (vertex_bytes > ui_vbo_capacity_) ui_vbo_capacity_ = vertex_bytes + vertex_bytes / 2;
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vbo_capacity_), nullptr,
                 GL_STREAM_DRAW);
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertex_bytes),
                    batch_.vertices().data());
  const std::size_t index_bytes = batch_.indices().size() * sizeof(std::uint32_t);
  // A smaller batch simply draws the front part of the indices already there.
  if (index_bytes > ui_ibo_filled_) {
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes),
                   batch_.indices().data(), GL_STATIC_DRAW);
    ui_ibo_filled_ = index_bytes;
  }

  gl::UseProgram(ui_program_.id);
  gl::Uniform2f(ui_screen_, static_cast<float>(width), static_cast<float>(height));
  gl::Uniform1i(ui_atlas_, 0);
  // UI quads are laid over each other in list order, so neither depth nor facing may remove them.
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::DrawElements(GL_TRIANGLES, static_cast<int>(batch_.indices().size()), GL_UNSIGNED_INT,
                   nullptr);
  ++stats_.draw_calls;
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

// Returns the picture as tightly packed RGB rows, top row first. It reads whichever framebuffer is
// bound for reading, so it is called after render() and before the window's buffers are swapped.
std::vector<std::uint8_t> GlRenderer::read_pixels(int width, int height) const {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  // Four channels are read because RGBA bytes are the format that ES guarantees for such a buffer;
  // the alpha is dropped below.
  gl::ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // GL delivers the bottom row first, so rows are taken from the end: with a height of 3, output
    // row 0 comes from row 2.
    const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
    std::uint8_t* dst = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      dst[3 * x] = src[4 * x];
      dst[3 * x + 1] = src[4 * x + 1];
      dst[3 * x + 2] = src[4 * x + 2];
    }
  }
  return rgb;
}

}  // namespace platform
