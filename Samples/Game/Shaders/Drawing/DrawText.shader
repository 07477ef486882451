@OpenGL2.Vertex
#version 120
// Glyphs from a font's atlas, which is white with the coverage in alpha.
uniform vec2 position[4];
uniform vec2 texcoords[4];
uniform vec2 offset;
uniform mat4 drawmatrix;
uniform mat4 projectionmatrix;
attribute vec3 vertex_position;
varying vec2 ex_texcoords;

void main()
{
    // Every vertex of a drawing surface carries its corner number in x.
    int corner = int(vertex_position.x);
    gl_Position = projectionmatrix * drawmatrix * vec4(position[corner] + offset, 0.0, 1.0);
    ex_texcoords = texcoords[corner];
}
@OpenGL2.Fragment
#version 120
uniform vec4 drawcolor;
uniform sampler2D texture0;
varying vec2 ex_texcoords;

void main()
{
    gl_FragColor = vec4(drawcolor.rgb, drawcolor.a * texture2D(texture0, ex_texcoords).a);
}
