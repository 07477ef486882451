@OpenGL2.Vertex
#version 120
// A cube map drawn flat: the image's coordinates pick a direction through its front face.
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
uniform samplerCube texture0;
varying vec2 ex_texcoords;

void main()
{
    vec2 face = ex_texcoords * 2.0 - 1.0;
    gl_FragColor = drawcolor * textureCube(texture0, vec3(1.0, -face.y, -face.x));
}
