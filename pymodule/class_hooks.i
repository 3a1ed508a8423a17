/* Class hooks of the records. The Python layer forms one class per record: it registers the
   class with <tag>_register(cls), after which every pointer of that record type comes back as an
   instance of cls whose destructor is looked up there (__swig_destroy__), and its initialiser
   attaches a new record with <tag>_attach(self, pointer). SWIG's own hook entries are dropped
   from the method table by arrange_table.py. */

%{
/* Makes cls the Python class of the records described by type. */
static PyObject *zarn_register_class(swig_type_info *type, PyObject *cls) {
  SWIG_TypeNewClientData(type, SwigPyClientData_New(cls));
  if (PyErr_Occurred()) return NULL;
  return SWIG_Py_Void();
}

/* Stores pointer in the attribute 'this' of instance, or appends it to the one already there. */
static PyObject *zarn_attach_pointer(PyObject *instance, PyObject *pointer) {
  SwigPyObject *sthis = SWIG_Python_GetSwigThis(instance);
  if (sthis) {
    Py_DECREF(SwigPyObject_append((PyObject *)sthis, pointer));
  } else if (SWIG_Python_SetSwigThis(instance, pointer) != 0) {
    return NULL;
  }
  return SWIG_Py_Void();
}
%}

/* The two hooks of the record whose struct tag is TAG, and its constructor and destructor, which
   take the record from the library's allocator and give it back (so that the size of a record,
   and of an array inside it, is known to the helpers). */
%define ZARN_CLASS_HOOKS(TAG)
%extend TAG {
  TAG() { return (struct TAG *)zarn_new_block(1, sizeof(struct TAG)); }
  ~TAG() {
    zarn_forget_block($self);
    ZARNFree($self);
  }
}
%inline %{
static PyObject *TAG##_register(PyObject *cls) { return zarn_register_class(SWIGTYPE_p_##TAG, cls); }
static PyObject *TAG##_attach(PyObject *instance, PyObject *pointer) { return zarn_attach_pointer(instance, pointer); }
%}
%enddef
