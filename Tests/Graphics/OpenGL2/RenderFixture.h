#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Entities/Camera.h"
#include "Entities/Model.h"
#include "Graphics/Material.h"
#include "Graphics/OpenGL2/DrawingFixture.h"
#include "Graphics/Shader.h"
#include "Math/Vec4.h"
#include "Support/PngFile.h"
#include "World/World.h"

namespace VeltraneTest
{
    // A world seen through one camera at the origin, looking along +z, into the window
    // of the drawing fixture; shaders are written into the game folder.
    class RenderFixture : public DrawingFixture
    {
    protected:
        // Each instance in its own colour, the matrix's w components cleared before it
        // places the vertex.
        static constexpr const char* FlatShader =
            "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 entitymatrix;\n"
            "uniform vec4 materialcolordiffuse;\nattribute vec3 vertex_position;\nvarying vec4 color;\n"
            "void main()\n{\n    mat4 m = entitymatrix;\n    color = vec4(m[0][3], m[1][3], m[2][3], m[3][3]) * "
            "materialcolordiffuse;\n    m[0][3] = 0.0;\n    m[1][3] = 0.0;\n    m[2][3] = 0.0;\n    m[3][3] = 1.0;\n"
            "    gl_Position = projectioncameramatrix * m * vec4(vertex_position, 1.0);\n}\n"
            "@OpenGL2.Fragment\n#version 120\nvarying vec4 color;\nvoid main() { gl_FragColor = color; }\n";

        // Lambert lighting of every light entry, with no ambient term: directional
        // entries (position w 0) shine along their direction, the others from their
        // position.
        static constexpr const char* LambertShader =
            "@OpenGL2.Vertex\n#version 120\nuniform mat4 projectioncameramatrix;\nuniform mat4 camerainversematrix;\n"
            "uniform mat4 entitymatrix;\nattribute vec3 vertex_position;\nattribute vec3 vertex_normal;\n"
            "varying vec3 position;\nvarying vec3 normal;\nvoid main()\n{\n    mat4 m = entitymatrix;\n"
            "    m[0][3] = 0.0;\n    m[1][3] = 0.0;\n    m[2][3] = 0.0;\n    m[3][3] = 1.0;\n"
            "    vec4 world = m * vec4(vertex_position, 1.0);\n    gl_Position = projectioncameramatrix * world;\n"
            "    position = (camerainversematrix * world).xyz;\n"
            "    normal = (camerainversematrix * (m * vec4(vertex_normal, 0.0))).xyz;\n}\n"
            "@OpenGL2.Fragment\n#version 120\nuniform vec3 lightdirection[4];\nuniform vec4 lightposition[4];\n"
            "uniform vec4 lightcolor[4];\nvarying vec3 position;\nvarying vec3 normal;\nvoid main()\n{\n"
            "    vec3 sum = vec3(0.0);\n    for (int n = 0; n < 4; ++n)\n    {\n"
            "        vec3 tolight = lightposition[n].w == 0.0 ? -lightdirection[n] : "
            "normalize(lightposition[n].xyz - position);\n"
            "        sum += lightcolor[n].rgb * max(dot(normalize(normal), tolight), 0.0);\n    }\n"
            "    gl_FragColor = vec4(sum, 1.0);\n}\n";

        Veltrane::World* world = nullptr;
        Veltrane::Camera* camera = nullptr;

        void SetUp() override
        {
            DrawingFixture::SetUp();
            world = Veltrane::World::Create();
            camera = Veltrane::Camera::Create();
            ASSERT_NE(camera, nullptr);
        }

        void TearDown() override
        {
            if (world) world->Release();
            Veltrane::World::SetCurrent(nullptr);
            DrawingFixture::TearDown();
        }

        // A material drawing with the shader of the given source, written under the name.
        Veltrane::Material* ShaderMaterial(const std::string& name, const std::string& source)
        {
            folder.Write(name, source);
            Veltrane::Shader* const shader = Veltrane::Shader::Load(name);
            EXPECT_NE(shader, nullptr);
            Veltrane::Material* const material = Veltrane::Material::Create();
            material->SetShader(shader);
            if (shader) shader->Release();
            return material;
        }

        // A unit box at the place, in the colour, drawn with the material.
        Veltrane::Model* Box(const Veltrane::Vec3& place, const Veltrane::Vec4& color, Veltrane::Material* material)
        {
            Veltrane::Model* const box = Veltrane::Model::Box();
            box->SetPosition(place, true);
            box->SetColor(color);
            if (material) box->SetMaterial(material);
            return box;
        }

        std::vector<unsigned char> Pixels()
        {
            std::vector<unsigned char> pixels(Width * Height * 4);
            context->GetPixels(reinterpret_cast<char*>(pixels.data()), 2);
            return pixels;
        }

        // The window's picture, kept in the build folder for a person to look at.
        void Save(const std::string& name)
        {
            const std::vector<unsigned char> pixels = Pixels();
            WritePng(std::string(VELTRANE_BUILD_FOLDER) + "/" + name + ".png", pixels.data(), Width, Height);
        }

        Veltrane::Vec4 Pixel(const int x, const int y)
        {
            const std::vector<unsigned char> pixels = Pixels();
            const unsigned char* const p = &pixels[4 * (y * Width + x)];
            return Veltrane::Vec4(p[0], p[1], p[2], p[3]);
        }

        // Colours in bytes, within 2 per channel; alpha is not compared.
        void ExpectPixel(const int x, const int y, const Veltrane::Vec4& expected, const std::string& what)
        {
            const Veltrane::Vec4 actual = Pixel(x, y);
            const bool near = std::fabs(actual.x - expected.x) <= 2 && std::fabs(actual.y - expected.y) <= 2 &&
                std::fabs(actual.z - expected.z) <= 2;
            EXPECT_TRUE(near) << what << " at (" << x << ", " << y << "): " << actual.x << " " << actual.y << " "
                              << actual.z << ", expected " << expected.x << " " << expected.y << " " << expected.z;
        }

        // The pixel where the camera projects the point.
        void ExpectPixelAt(const Veltrane::Vec3& point, const Veltrane::Vec4& expected, const std::string& what)
        {
            const Veltrane::Vec3 p = camera->Project(point);
            ExpectPixel(static_cast<int>(p.x), static_cast<int>(p.y), expected, what);
        }
    };
}
