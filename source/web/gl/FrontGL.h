#pragma once
// The GL front layer: desktop GL semantics in front of emscripten's legacy GL emulation.
// glBegin/glEnd keep GL's current attributes per vertex and reach the emulation as whole vertex
// arrays; display lists, attribute push/pop, colour material and wireframe polygons are kept
// here; formats and queries the emulation lacks are mapped to ones it has.
#include <GL/gl.h>

void front_glBegin(GLenum mode);
void front_glEnd();
void front_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void front_glVertex3fv(const GLfloat* v);
void front_glVertex2f(GLfloat x, GLfloat y);
void front_glNormal3f(GLfloat x, GLfloat y, GLfloat z);
void front_glNormal3fv(const GLfloat* v);
void front_glTexCoord2f(GLfloat s, GLfloat t);
void front_glTexCoord2fv(const GLfloat* v);
void front_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void front_glColor3f(GLfloat r, GLfloat g, GLfloat b);

void front_glEnable(GLenum cap);
void front_glDisable(GLenum cap);
void front_glBindTexture(GLenum target, GLuint texture);
void front_glMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void front_glMaterialf(GLenum face, GLenum pname, GLfloat param);
void front_glColorMaterial(GLenum face, GLenum mode);
void front_glLightfv(GLenum light, GLenum pname, const GLfloat* params);
void front_glPolygonMode(GLenum face, GLenum mode);
void front_glLineWidth(GLfloat width);
void front_glBlendFunc(GLenum source, GLenum destination);
void front_glShadeModel(GLenum mode);

void front_glMatrixMode(GLenum mode);
void front_glLoadIdentity();
void front_glPushMatrix();
void front_glPopMatrix();
void front_glMultMatrixf(const GLfloat* m);
void front_glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void front_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void front_glScalef(GLfloat x, GLfloat y, GLfloat z);

GLuint front_glGenLists(GLsizei range);
void front_glNewList(GLuint list, GLenum mode);
void front_glEndList();
void front_glCallList(GLuint list);
void front_glDeleteLists(GLuint list, GLsizei range);

void front_glPushAttrib(GLbitfield mask);
void front_glPopAttrib();

void front_glGetIntegerv(GLenum pname, GLint* params);
void front_glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);
void front_glTexParameteri(GLenum target, GLenum pname, GLint param);
void front_glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLint border, GLenum format, GLenum type, const void* pixels);
void front_glCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width,
                            GLsizei height, GLint border);
void front_glReadBuffer(GLenum mode);
void front_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);

// Handed out for glMultiTexCoord2fARB by the window's getProcAddress: the emulation has no
// glMultiTexCoord2f.
void front_glMultiTexCoord2fEntry(GLenum unit, GLfloat s, GLfloat t);
