tex:

